// paw_contact: draws every sprite frame, picture, animation file and role skin in the built
// data files into labelled PNG pages, so the whole look can be reviewed at a glance.
//
//   paw_contact --resources build/default/Resources --out build/default/contact_sheets
//               [--max-side 2048] [--only frames,pictures,animations,roles]
//
// Problems found on the way (a file that is missing or damaged, a frame an animation names
// that no sheet has) are printed, written on the pages and listed in index.txt.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Layout.h"
#include "Stage.h"
#include "Subjects.h"
#include "core/Global.h"
#include "engine/anim/AnimationLoader.h"
#include "engine/base/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    std::string resources;
    std::string out;
    int maxSide = 2048;
    std::string only = "frames,pictures,animations,roles";
};

void usage() {
    std::fprintf(
        stderr,
        "usage: paw_contact --resources <dir with pawtumble/> --out <dir>\n"
        "                   [--max-side 512..4096] [--only frames,pictures,animations,roles]\n");
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--resources" && hasValue) {
            options.resources = argv[++i];
        } else if (arg == "--out" && hasValue) {
            options.out = argv[++i];
        } else if (arg == "--max-side" && hasValue) {
            options.maxSide = std::atoi(argv[++i]);
        } else if (arg == "--only" && hasValue) {
            options.only = argv[++i];
        } else {
            return false;
        }
    }
    return !options.resources.empty() && !options.out.empty() && options.maxSide >= 512 &&
           options.maxSide <= 4096;
}

bool wanted(const Options& options, const std::string& book) {
    return ("," + options.only + ",").find("," + book + ",") != std::string::npos;
}

void removeOldPages(const std::string& folder, const std::string& book) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(book + "_", 0) == 0 && entry.path().extension() == ".png")
            fs::remove(entry.path(), error);
    }
}

std::string pageName(const std::string& book, size_t number) {
    char name[96];
    std::snprintf(name, sizeof name, "%s_%02zu.png", book.c_str(), number);
    return name;
}

// Measures, lays out and draws one book; returns the index lines for its pages.
std::vector<std::string> drawBook(contact::Stage& stage, const contact::Book& book,
                                  const Options& options) {
    contact::LayoutRules rules;
    rules.maxSide = static_cast<float>(options.maxSide);
    std::vector<contact::SectionPlan> plans;
    std::vector<contact::SectionShape> shapes;
    for (const contact::Section& section : book.sections) {
        plans.push_back(stage.plan(section, stage.measure(section), rules));
        shapes.push_back(plans.back().shape);
    }
    const std::vector<contact::Page> pages = contact::layOutPages(shapes, rules);

    removeOldPages(options.out, book.name);
    std::vector<std::string> index;
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string name = pageName(book.name, i + 1);
        const eng::Image picture = stage.drawPage(pages[i], book.sections, plans);
        if (!eng::writePng(picture, options.out + "/" + name)) continue;
        std::printf("contact: wrote %s (%dx%d)\n", name.c_str(), picture.width, picture.height);
        index.push_back(name + ":");
        for (const contact::PlacedHeading& heading : pages[i].headings)
            index.push_back("  " + book.sections[heading.section].title +
                            (heading.continued ? " (continued)" : ""));
    }
    return index;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }
    // Sheets name their pictures by full path; a relative root would be taken twice.
    std::error_code error;
    options.resources = fs::absolute(options.resources, error).lexically_normal().string();
    const std::string dataDir = options.resources + "/" + Global::kDataFolder;
    if (!fs::is_directory(dataDir)) {
        std::fprintf(stderr, "contact: no data files in %s; build the assets target first\n",
                     dataDir.c_str());
        return 1;
    }
    fs::create_directories(options.out + "/.work", error);

    eng::FileUtils& files = eng::FileUtils::instance();
    files.setResourceRoot(options.resources + "/");
    files.setSearchPaths({Global::kDataFolder});
    files.setWritableDir(options.out + "/.work/");

    std::unique_ptr<contact::Stage> stage = contact::Stage::create(options.maxSide);
    if (!stage) {
        std::fprintf(stderr, "contact: no off-screen GL ES 2 context; nothing drawn\n");
        return 1;
    }
    // The sheet pictures are sealed; the game hands its texture loader this key at start.
    const std::array<uint32_t, 4> key = Global::getTextureKeyParts();
    eng::TextureCache::getInstance().setArchiveKey(key[0], key[1], key[2], key[3]);
    eng::AnimationLoader::setFrameFolderOverride("");

    const contact::Catalog catalog = contact::scanResources(dataDir);
    std::vector<std::string> problems;
    std::vector<std::string> index;
    // Frames first: it loads the sheets that the animations and roles draw from.
    contact::Book frames = contact::frameBook(catalog, problems);
    const std::vector<contact::Book (*)(const contact::Catalog&, std::vector<std::string>&)>
        makers = {contact::pictureBook, contact::animationBook, contact::roleBook};
    std::vector<contact::Book> books;
    books.push_back(std::move(frames));
    for (auto make : makers)
        books.push_back(make(catalog, problems));

    for (const contact::Book& book : books) {
        if (!wanted(options, book.name)) continue;
        for (const std::string& line : drawBook(*stage, book, options))
            index.push_back(line);
    }

    std::ofstream list(options.out + "/index.txt");
    for (const std::string& line : index)
        list << line << "\n";
    list << "\nproblems (" << problems.size() << "):\n";
    for (const std::string& problem : problems) {
        list << "  " << problem << "\n";
        std::printf("contact: %s\n", problem.c_str());
    }
    std::printf("contact: %zu problems; pages and index.txt in %s\n", problems.size(),
                options.out.c_str());

    // Everything that holds a texture goes while the canvas's GL context is still there.
    books.clear();
    Global::destroyInstance();
    eng::SpriteFrameCache::getInstance().removeAll();
    eng::AnimationLoader::clearCache();
    eng::TextureCache::getInstance().removeAllTextures();
    stage.reset();
    return 0;
}
