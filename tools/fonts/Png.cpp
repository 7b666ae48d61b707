/*
 * Encodes a Picture to PNG bytes in memory, writes them to a file and reads a PNG back as RGBA.
 * writePng encodes before it touches the disk, so an encoding failure leaves the files alone.
 * Encoding uses libpng's row interface with its setjmp error handling; reading uses the simplified
 * png_image interface, which reports failure by return value.
 */
#include "Png.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fonts {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Needed although there is nothing to flush: given a null, libpng would fall back to its stdio
// flush and take the string for a FILE.
void flushNothing(png_structp) {}

}  // namespace

std::optional<std::string> encodePng(const Picture& picture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    std::string bytes;
    // With no error handler given, libpng reports a failure by jumping back here. `bytes`, `png`
    // and `info` are set up earlier, so the jump skips no destructor and the cleanup finds valid
    // pointers.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.rgba.data() + static_cast<size_t>(y) * picture.width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

bool writePng(const Picture& picture, const std::string& path, std::string& error) {
    std::optional<std::string> bytes = encodePng(picture);
    if (!bytes) {
        error = "PNG encoding failed";
        return false;
    }
    // Written beside the target and renamed, so a failed run never leaves half a file.
    std::string temporary = path + ".part";
    {
        // The inner block closes the stream, which flushes it, before the file is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
        if (!out) {
            error = temporary + ": cannot be written";
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": cannot be replaced";
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<Picture> readPng(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng wants the struct zeroed and the version set before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (!in || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = path + ": not a readable PNG";
        return std::nullopt;
    }
    // Has libpng convert what the file holds, such as grey or palette pixels, to 8-bit RGBA. That
    // takes width * height * 4 bytes, just what Picture allocates; the stride of 0 below means
    // tightly packed rows.
    image.format = PNG_FORMAT_RGBA;
    Picture picture(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

}  // namespace fonts
