/*
 * Draws plate pictures through cairo onto a PDF surface whose bytes gather in a string in memory.
 * addPage turns a picture into a cairo image, draws it at half scale and closes the page; finish
 * ends the surface and hands the string over. The first failure addPage meets is kept in the
 * document: later pages are refused, and finish reports it. describe and addPage must come before
 * finish.
 */
#include "tools/pdf_booklet.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <new>

#include "tools/utf8.h"

namespace quorvan {

struct PdfBooklet::Document {
    // The surface's callback keeps a pointer to this string, so it must stay at this address until
    // the surface is finished.
    std::string bytes;
    bool writeFailed = false;
    cairo_surface_t* surface = nullptr;
    int pages = 0;
    std::string error;
};

namespace {

// Where a picture's top-left corner stands on the page, in half points: a pixel each.
int halfPointsBefore(double pagePoints, int pixels) { return (static_cast<int>(pagePoints) * 2 - pixels) / 2; }

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* document = static_cast<std::string*>(closure);
    // No exception may pass through cairo's C code, so a failed allocation goes back as a status,
    // which puts the surface in error.
    try {
        document->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

// The picture as cairo's 32-bit pixels, colour by colour as the program's palette shows it.
cairo_surface_t* imageOf(const PlatePicture& picture) {
    // On failure cairo returns a surface in an error state, not null; the caller checks its status
    // and destroys it either way.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kScreenWidth, picture.rows);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return image;
    cairo_surface_flush(image);
    uint32_t colours[16];
    for (uint8_t i = 0; i < 16; ++i) colours[i] = picture.argb(i) | 0xFF000000u;
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < picture.rows; ++y) {
        // The stride is in bytes and may exceed four times the width, so each row is found through
        // it.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < kScreenWidth; ++x) row[x] = colours[picture.at(x, y) & 0x0F];
    }
    cairo_surface_mark_dirty(image);
    return image;
}

} // namespace

PdfBooklet::PdfBooklet() : document_(std::make_unique<Document>()) {
    document_->surface =
        cairo_pdf_surface_create_for_stream(appendBytes, &document_->bytes, kBookletPageWidth, kBookletPageHeight);
}

// Destroying an unfinished surface may still call appendBytes; document_ is freed only after this
// body, so the string is still there.
PdfBooklet::~PdfBooklet() { cairo_surface_destroy(document_->surface); }

void PdfBooklet::describe(const std::string& title, const std::string& creator, const std::string& made) {
    if (!made.empty()) cairo_pdf_surface_set_metadata(document_->surface, CAIRO_PDF_METADATA_CREATE_DATE, made.c_str());
    cairo_pdf_surface_set_metadata(document_->surface, CAIRO_PDF_METADATA_TITLE, wellFormedUtf8(title).c_str());
    cairo_pdf_surface_set_metadata(document_->surface, CAIRO_PDF_METADATA_CREATOR, wellFormedUtf8(creator).c_str());
}

bool PdfBooklet::addPage(const PlatePicture& picture, const std::string& title) {
    Document& d = *document_;
    if (!d.error.empty()) return false;
    if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) {
        d.error = cairo_status_to_string(cairo_surface_status(d.surface));
        return false;
    }
    cairo_surface_t* image = imageOf(picture);
    cairo_t* cr = cairo_create(d.surface);
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_scale(cr, 0.5, 0.5);
        // In half points the page is 792 by 1224, so a 640 by 751 picture starts at (76, 236).
        // Whole numbers keep its pixels on the half-point grid.
        cairo_translate(cr, halfPointsBefore(kBookletPageWidth, kScreenWidth),
                        halfPointsBefore(kBookletPageHeight, picture.rows));
        cairo_set_source_surface(cr, image, 0, 0);
        // Pixels stay square blocks at any zoom, in print and on screen.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, 0, 0, kScreenWidth, picture.rows);
        cairo_fill(cr);
    }
    // The image is asked first: when it failed, nothing was drawn, and the context's status alone
    // could pass for success.
    const cairo_status_t drawn =
        cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ? cairo_surface_status(image) : cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    if (drawn != CAIRO_STATUS_SUCCESS) {
        d.error = cairo_status_to_string(drawn);
        return false;
    }
    // Counted before the link is made, since cairo numbers pages from 1: the first page's entry
    // points to "page=1". The label must be set before the page is shown, as it applies to the
    // current page.
    ++d.pages;
    const std::string name = wellFormedUtf8(title);
    cairo_pdf_surface_set_page_label(d.surface, name.c_str());
    const std::string link = "page=" + std::to_string(d.pages);
    cairo_pdf_surface_add_outline(d.surface, CAIRO_PDF_OUTLINE_ROOT, name.c_str(), link.c_str(),
                                  static_cast<cairo_pdf_outline_flags_t>(0));
    cairo_surface_show_page(d.surface);
    if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) {
        d.error = cairo_status_to_string(cairo_surface_status(d.surface));
        return false;
    }
    return true;
}

bool PdfBooklet::finish(std::string& pdf, std::string& error) {
    Document& d = *document_;
    if (d.error.empty() && d.pages == 0) d.error = "no pages";
    // cairo writes the end of the PDF here, through appendBytes, so the bytes are whole and the
    // status final only after this call.
    cairo_surface_finish(d.surface);
    if (d.error.empty() && cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS)
        d.error = cairo_status_to_string(cairo_surface_status(d.surface));
    if (!d.error.empty()) {
        error = "cannot make the PDF: " + d.error;
        return false;
    }
    pdf = std::move(d.bytes);
    return true;
}

} // namespace quorvan
