/*
 * Holds the drawable size and pixel scale in file-local variables shared by the whole process.
 */
#include "engine/input/Screen.h"

#include <algorithm>

namespace engine {
namespace {

int g_width = 540;
int g_height = 960;
float g_dpiScale = 1.0f;

}  // namespace

int Screen::width() {
    return g_width;
}
int Screen::height() {
    return g_height;
}

void Screen::SetSize(int width, int height) {
    g_width = std::max(width, 1);
    g_height = std::max(height, 1);
}

float Screen::dpiScale() {
    return g_dpiScale;
}
void Screen::SetDpiScale(float scale) {
    // NaN fails the comparison too and becomes 1.
    g_dpiScale = scale > 0.0f ? scale : 1.0f;
}

}  // namespace engine
