#pragma once

#include <string>

// One configured ad network and its weight in the random choice between networks.
struct tAdsPara {
    std::string name;
    int weight = 0;

    bool operator==(const tAdsPara&) const = default;
};
