#include "game/support/PictureTest.h"

#include <cstdlib>

double halvesDifference(const eng::Image& image, bool turned) {
    double sum = 0;
    long n = 0;
    for (int y = image.height / 2 + 8; y < image.height; y += 3)
        for (int x = 0; x < image.width; x += 3) {
            const eng::Color4B a = image.pixelAt(x, y);
            const int ox = turned ? image.width - 1 - x : x;
            const eng::Color4B b = image.pixelAt(ox, image.height - 1 - y);
            sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            n += 3;
        }
    return n ? sum / static_cast<double>(n) : 0;
}
