// PNG output through stb_image_write (its implementation lives in this one file).
#include "engine/render/WorldRenderer.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine::render {

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error) {
    if (rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
        error = "pixel buffer does not match " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    // Encoded in memory and written here, because stb's own file writer ignores short writes (a full
    // disk would leave a cut file reported as written).
    int size = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba.data(), width * 4, width, height, 4, &size);
    if (!png) {
        error = "cannot encode " + path;
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool whole = f && std::fwrite(png, 1, std::size_t(size), f) == std::size_t(size);
    if (f) whole = (std::fclose(f) == 0) && whole;
    STBIW_FREE(png);
    if (!whole) {
        error = "cannot write " + path + " whole: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace engine::render
