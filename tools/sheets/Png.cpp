/*
 * Converts between PNG data and 8-bit RGBA pictures with libpng. readPng and encodePng own the
 * buffers and call decode and encode, which do the libpng work and set the jump point for its
 * errors. A libpng failure runs onPngError, which stores the message in the caller's string and
 * jumps back, so the inner function frees its structs and returns false. Writing goes to memory
 * first; writePng then saves the finished bytes.
 */
#include "Png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Text.h"

namespace sheets {

namespace {

// unique_ptr does not call its deleter on a null pointer, so a failed fopen closes nothing.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng requires that an error handler does not return, hence the jump to the setjmp in decode or
// encode.
void onPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

// Without a handler of its own libpng would print warnings to stderr.
void onPngWarning(png_structp, png_const_charp) {}

// The functions that set a jump point own no C++ objects of their own: every object they
// fill belongs to the caller, so a jump back from libpng skips no destructor.
bool decode(std::FILE* file, Picture& picture, std::vector<png_bytep>& rows, std::string& error) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    // readPng has already taken the 8 signature bytes from the file, so libpng must not look for
    // them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // These requests bring palette, grey, 16-bit and alpha-less pictures to four bytes per pixel,
    // the row size Picture allots. Pixels without alpha become opaque. They must come before
    // png_read_update_info, which puts them into effect.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    picture = Picture(static_cast<int>(png_get_image_width(png, info)),
                      static_cast<int>(png_get_image_height(png, info)));
    rows.resize(picture.height);
    // The row pointers lead into picture.rgba, so libpng decodes straight into the picture.
    for (int y = 0; y < picture.height; ++y)
        rows[y] = picture.at(0, y);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void appendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}

// Nothing is buffered here, but a null flush function would make libpng flush the string as if it
// were a FILE.
void flushNothing(png_structp) {}

bool encode(std::string& out, const Picture& picture, std::vector<png_bytep>& rows,
            std::string& error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendToString, flushNothing);
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    // libpng rejects a width or height of zero, so an empty picture ends in the error branch
    // above.
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    rows.resize(picture.height);
    for (int y = 0; y < picture.height; ++y) {
        // libpng's signature wants non-const rows, though writing does not change them.
        rows[y] = const_cast<png_bytep>(picture.at(0, y));
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::optional<Picture> readPng(const std::string& path, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    png_byte signature[8];
    // A file shorter than 8 bytes is turned away here as well.
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = path + " is not a PNG file";
        return std::nullopt;
    }
    Picture picture;
    std::vector<png_bytep> rows;
    if (!decode(file.get(), picture, rows, error)) {
        // decode leaves only libpng's own message, so the path is added here.
        error = path + ": " + error;
        return std::nullopt;
    }
    return picture;
}

std::optional<std::string> encodePng(const Picture& picture, std::string& error) {
    std::string out;
    std::vector<png_bytep> rows;
    if (!encode(out, picture, rows, error)) return std::nullopt;
    return out;
}

bool writePng(const std::string& path, const Picture& picture, std::string& error) {
    auto bytes = encodePng(picture, error);
    if (!bytes) {
        error = path + ": " + error;
        return false;
    }
    if (!writeTextFile(path, *bytes)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace sheets
