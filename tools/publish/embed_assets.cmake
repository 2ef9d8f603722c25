# Writes a C++ source holding the site's static files, so that plate-tool publish carries them
# wherever it is installed:
#
#   cmake -DOUT=site_assets_data.cpp -DFILES="name=path;name=path..." -P embed_assets.cmake
cmake_minimum_required(VERSION 3.25)
set(code "// Made by tools/publish/embed_assets.cmake from the files of tools/publish/assets and the icons.\n")
string(APPEND code "#include \"tools/publish/site_assets.h\"\n\nnamespace quorvan {\n\nnamespace {\n\n")
set(table "")
set(n 0)
foreach(entry IN LISTS FILES)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
  set(name "${CMAKE_MATCH_1}")
  set(path "${CMAKE_MATCH_2}")
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Twenty bytes a line.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){20})" "\\1\n    " bytes "${bytes}")
  string(APPEND code "const unsigned char kAsset${n}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND table "    {\"${name}\", kAsset${n}, ${size}},\n")
  math(EXPR n "${n} + 1")
endforeach()
string(APPEND code "const SiteAsset kAssets[] = {\n${table}};\n\n} // namespace\n\n")
string(APPEND code "std::span<const SiteAsset> siteAssets() { return kAssets; }\n\n} // namespace quorvan\n")
file(WRITE "${OUT}.new" "${code}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
