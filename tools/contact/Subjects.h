// What goes on the contact sheets: the data files found under Resources/pawtumble, and the
// sections of cells made from them.
#pragma once

#include <string>
#include <vector>

#include "Contact.h"

namespace contact {

// Data files by kind, as names along the search path ("ingame/sprite.pv.plist").
struct Catalog {
    std::vector<std::string> sheets;      // sprite-frame lists
    std::vector<std::string> pictures;    // PNG files that are not a sheet's picture
    std::vector<std::string> animations;  // .csb files other than the role poses
    std::vector<std::string> poses;       // "roles/anim_<pose>.csb"
};

// `dataDir` is the folder the search path starts in (…/Resources/pawtumble).
Catalog scanResources(const std::string& dataDir);

// Numbers inside names count as numbers: 2p before 10p before 100p.
bool naturalLess(const std::string& a, const std::string& b);

// The frames of every sheet. Loads the sheets into the sprite-frame cache (and leaves them
// there: animations need them).
Book frameBook(const Catalog& catalog, std::vector<std::string>& problems);
// Loose pictures, the digit atlases as the game writes with them, and the label font.
Book pictureBook(const Catalog& catalog, std::vector<std::string>& problems);
// Every animation file, each named animation at its start, middle and end.
Book animationBook(const Catalog& catalog, std::vector<std::string>& problems);
// Every role pose in every skin, made the way the game makes its cats.
Book roleBook(const Catalog& catalog, std::vector<std::string>& problems);

}  // namespace contact
