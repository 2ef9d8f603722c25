# The Debian package, in three parts that share one scratch folder:
# PART=build: cpack -G DEB builds the package, dpkg -x unpacks it into SCRATCH/root.
# PART=install: the root holds the programs, man pages, desktop entries, icon, guide and
# samples (the committed ones), no list of default applications, and the web edition or a
# description that says it lacks one; the programs run from there.
# PART=depends: the package's Depends names exactly the packages of the shared libraries that
# the programs link (objdump, Debian package binutils, and dpkg-shlibdeps, dpkg-dev; skipped
# without them, and in sanitizer builds, whose programs also link the sanitizer runtimes).
# PART=lint: lintian, Debian's package checker, finds no error and no warning (skipped without
# lintian and in sanitizer builds).
# All need dpkg-deb (Debian package dpkg) and are skipped without it.
#   cmake -DPART=build|install|depends|lint -DCPACK=... -DBINARY_DIR=... -DSCRATCH=... -DVERSION=...
#         -DDEPENDS=... [-DSANITIZE=ON] -P check_package.cmake
cmake_minimum_required(VERSION 3.25)
set(failures "")
set(programs plate-editor plate-viewer plate-tool)
set(root "${SCRATCH}/root")

find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message(STATUS "SKIPPED: dpkg-deb is missing (Debian package dpkg)")
  return()
endif()

if(PART STREQUAL "build")
  file(REMOVE_RECURSE "${SCRATCH}")
  file(MAKE_DIRECTORY "${SCRATCH}/package")
  execute_process(COMMAND "${CPACK}" -G DEB --config "${BINARY_DIR}/CPackConfig.cmake" -B "${SCRATCH}/package"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(GLOB debs "${SCRATCH}/package/*.deb")
  list(LENGTH debs count)
  if(NOT status EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack -G DEB ended with status ${status} and made ${count} packages:\n${output}")
  endif()
  execute_process(COMMAND "${DPKG_DEB}" -x "${debs}" "${root}" RESULT_VARIABLE status ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x ended with status ${status}:\n${output}")
  endif()
  get_filename_component(name "${debs}" NAME)
  message(STATUS "${name} unpacked into ${root}")
  return()
endif()

file(GLOB debs "${SCRATCH}/package/*.deb")
if(NOT debs OR NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "no unpacked package in ${SCRATCH}: the test packaging.deb_build makes it")
endif()
if(PART STREQUAL "depends" OR PART STREQUAL "lint")
  if(SANITIZE)
    message(STATUS "SKIPPED: a sanitizer build links the sanitizer runtimes, which a release package does not")
    return()
  endif()
endif()
if(PART STREQUAL "lint")
  find_program(LINTIAN lintian)
  if(NOT LINTIAN)
    message(STATUS "SKIPPED: lintian is missing (Debian package lintian)")
    return()
  endif()
endif()
if(PART STREQUAL "depends")
  find_program(SHLIBDEPS dpkg-shlibdeps)
  find_program(OBJDUMP objdump)
  if(NOT SHLIBDEPS OR NOT OBJDUMP)
    message(STATUS "SKIPPED: dpkg-shlibdeps (Debian package dpkg-dev) or objdump (binutils) is missing")
    return()
  endif()
endif()

if(PART STREQUAL "install")
  foreach(program IN LISTS programs)
    execute_process(COMMAND "${root}/usr/bin/${program}" --version RESULT_VARIABLE status
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT status EQUAL 0 OR NOT output STREQUAL "${program} (Quorvan) ${VERSION}\n")
      string(APPEND failures "${root}/usr/bin/${program} --version: status ${status}, [${output}${errors}]\n")
    endif()
  endforeach()
  # plate-tool from the package draws a sample plate of the package.
  execute_process(COMMAND "${root}/usr/bin/plate-tool" render "${root}/usr/share/quorvan/samples/BRWAPT.KDR"
                          -o "${SCRATCH}/brwapt.png"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT EXISTS "${SCRATCH}/brwapt.png")
    string(APPEND failures "the packaged plate-tool could not render the packaged BRWAPT.KDR: ${errors}\n")
  endif()
  # plate-tool from the package publishes the packaged samples, and finds the packaged web edition
  # for the plate pages' "Open in the viewer" when the build was given it.
  file(REMOVE_RECURSE "${SCRATCH}/site")
  execute_process(COMMAND "${root}/usr/bin/plate-tool" publish "${root}/usr/share/quorvan/samples" -o "${SCRATCH}/site"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT EXISTS "${SCRATCH}/site/plates/QBRW/airport-diagram.html")
    string(APPEND failures "the packaged plate-tool could not publish the packaged samples: ${errors}\n")
  endif()
  # With the web edition or without it, the package says which: the web edition is in it, or
  # its description says it is not.
  execute_process(COMMAND "${DPKG_DEB}" -f "${debs}" Description OUTPUT_VARIABLE description)
  set(lacks_web "This build carries no web edition")
  string(FIND "${description}" "${lacks_web}" said)
  if(WEB_PAGE)
    if(NOT EXISTS "${root}/usr/share/quorvan/web/quorvan.wasm" OR NOT EXISTS "${SCRATCH}/site/viewer/quorvan.wasm")
      string(APPEND failures "the package carries no web edition, or plate-tool publish did not find it: ${errors}\n")
    endif()
    if(NOT said EQUAL -1)
      string(APPEND failures "the package carries the web edition, but its description says it does not\n")
    endif()
  else()
    if(EXISTS "${root}/usr/share/quorvan/web")
      string(APPEND failures "a build without the web edition packaged /usr/share/quorvan/web\n")
    endif()
    if(said EQUAL -1)
      string(APPEND failures "the package lacks the web edition, and its description does not say so:\n${description}\n")
    endif()
  endif()
  # The samples are the committed ones: those the key scripts draw, and no other plate that lies
  # in the samples folder.
  file(GLOB packaged RELATIVE "${root}/usr/share/quorvan/samples" "${root}/usr/share/quorvan/samples/*")
  list(SORT packaged)
  if(NOT packaged STREQUAL "BRWAPT.KDR;BRWILS27.KDR;BRWSID.KDR")
    string(APPEND failures "the packaged samples are [${packaged}], not BRWAPT.KDR, BRWILS27.KDR, BRWSID.KDR\n")
  endif()
  if(WEB_PAGE)
    file(GLOB published RELATIVE "${root}/usr/share/quorvan/web/samples" "${root}/usr/share/quorvan/web/samples/*")
    list(SORT published)
    if(NOT published STREQUAL packaged)
      string(APPEND failures "the web edition's samples are [${published}], not [${packaged}]\n")
    endif()
  endif()
  # No list of default applications: those are the user's and the desktop's (the viewer's entry
  # alone names the file type of plates).
  if(EXISTS "${root}/usr/share/applications/mimeapps.list")
    string(APPEND failures "the package installs /usr/share/applications/mimeapps.list\n")
  endif()
  set(files
      usr/share/man/man1/plate-editor.1.gz usr/share/man/man1/plate-viewer.1.gz usr/share/man/man1/plate-tool.1.gz
      usr/share/applications/quorvan-plate-editor.desktop usr/share/applications/quorvan-plate-viewer.desktop
      usr/share/doc/quorvan/copyright usr/share/doc/quorvan/changelog.gz
      usr/share/doc/quorvan/guide.md usr/share/doc/quorvan/images/brwapt.png
      usr/share/doc/quorvan/site/index.png usr/share/doc/quorvan/web/phone.png
      usr/share/quorvan/samples/BRWSID.KDR usr/share/quorvan/samples/BRWAPT.KDR
      usr/share/quorvan/samples/BRWILS27.KDR usr/share/mime/packages/quorvan.xml
      usr/share/thumbnailers/quorvan-plate.thumbnailer usr/share/bash-completion/completions/plate-tool)
  foreach(size 48 64 128 256)
    list(APPEND files usr/share/icons/hicolor/${size}x${size}/apps/quorvan.png
                      usr/share/icons/hicolor/${size}x${size}/mimetypes/application-x-quorvan-plate.png)
  endforeach()
  foreach(file IN LISTS files)
    if(NOT EXISTS "${root}/${file}")
      string(APPEND failures "the package has no /${file}\n")
    endif()
  endforeach()
  # The changelog's last entry is of this version.
  file(READ "${root}/usr/share/doc/quorvan/changelog.gz" compressed LIMIT 2 HEX)
  execute_process(COMMAND gzip -dc "${root}/usr/share/doc/quorvan/changelog.gz" OUTPUT_VARIABLE changelog)
  if(NOT compressed STREQUAL "1f8b" OR NOT changelog MATCHES "^quorvan \\(${VERSION}\\) ")
    string(APPEND failures "the changelog does not begin with the entry of quorvan ${VERSION}\n")
  endif()
  execute_process(COMMAND "${DPKG_DEB}" -f "${debs}" Package Version OUTPUT_VARIABLE fields)
  if(NOT fields STREQUAL "Package: quorvan\nVersion: ${VERSION}\n")
    string(APPEND failures "package fields: [${fields}]\n")
  endif()
elseif(PART STREQUAL "depends")
  execute_process(COMMAND "${DPKG_DEB}" -f "${debs}" Depends OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT depends STREQUAL DEPENDS)
    string(APPEND failures "Depends of the package: [${depends}], expected [${DEPENDS}]\n")
  endif()

  # The shared libraries named in the programs: those of the six packages, and no other.
  set(known libSDL2-2.0.so.0 libdeflate.so.0 libnettle.so.8 libstdc++.so.6 libgcc_s.so.1 libc.so.6 libm.so.6)
  foreach(program IN LISTS programs)
    execute_process(COMMAND "${OBJDUMP}" -p "${root}/usr/bin/${program}" OUTPUT_VARIABLE headers)
    string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
    foreach(entry IN LISTS needed)
      string(REGEX REPLACE "NEEDED +" "" library "${entry}")
      if(NOT library IN_LIST known)
        string(APPEND failures "${program} links ${library}, which the package does not depend on\n")
      endif()
    endforeach()
  endforeach()

  # dpkg-shlibdeps names the packages of those libraries; they must be those of Depends.
  file(WRITE "${SCRATCH}/shlibdeps/debian/control" "Source: quorvan\n\nPackage: quorvan\nArchitecture: any\n")
  set(binaries "")
  foreach(program IN LISTS programs)
    list(APPEND binaries "${root}/usr/bin/${program}")
  endforeach()
  execute_process(COMMAND "${SHLIBDEPS}" -O ${binaries} WORKING_DIRECTORY "${SCRATCH}/shlibdeps"
                  RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=([^\n]*)")
    string(APPEND failures "dpkg-shlibdeps ended with status ${status}: ${found}${errors}\n")
  else()
    set(found "${CMAKE_MATCH_1}")
    foreach(field found depends)
      string(REGEX REPLACE " *\\([^)]*\\)" "" names "${${field}}")
      string(REPLACE ", " ";" names "${names}")
      list(SORT names)
      set(${field}_names ${names})
    endforeach()
    if(NOT found_names STREQUAL depends_names)
      string(APPEND failures "dpkg-shlibdeps finds the packages [${found}]; Depends names [${depends}]\n")
    endif()
  endif()
elseif(PART STREQUAL "lint")
  execute_process(COMMAND "${LINTIAN}" "${debs}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  # Every line of lintian's says something found: E: an error, W: a warning, and the rest
  # (I: and others) is shown only when asked for.
  string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" findings "${output}")
  if(findings OR NOT status EQUAL 0)
    string(APPEND failures "lintian ended with status ${status}:\n${output}${errors}\n")
  endif()
else()
  message(FATAL_ERROR "give -DPART=build, install, depends or lint")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
