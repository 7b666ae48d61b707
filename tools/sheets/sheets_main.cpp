// paw_sheets: the picture half of the asset pipeline.
//   paw_sheets skin --style <style.css> --palette <a.pal> [--palette <b.pal>...] <in.svg> <out.svg>
//       writes the picture with the skin's colours in its <style id="palette">
//   paw_sheets skin-sheet --style <style.css> --palette <a.pal>... --parts <parts.txt>
//                         <out.svg> <out-layout.txt>
//       every part of one skin side by side in one SVG, and where each lies
//   paw_sheets pack --sheet <out.plist> [--list <frames.txt>] [--from <prefix> <png> <layout>]...
//                   [--padding N] [--max N] [--key-file <key.txt>] [--smaller <half.plist>]
//                   [--clear-margin N [--clear-margin-only <name-prefix>]...]
//       packs frames into out.plist and the picture beside it (out.png): PNGs named in a
//       list ("frame-name path [density]" per line; a picture drawn at 2 or more pixels
//       per design unit says how many), and the parts of skin pictures, named
//       prefix + part + ".png". --clear-margin keeps N clear texels around each trimmed
//       frame (in the half copy too), for frames whose edges fade out; with
//       --clear-margin-only (once or more) just around the frames whose names start so. With a key
//       file (32 hex digits) the picture is sealed under that key instead and named out.pawx
//   paw_sheets preview --parts <parts.txt> --poses <poses.txt> --work <dir> --out <file.svg>
//                      [--scale S] [--pose NAME] <skin>...
//       an SVG of every skin in every pose, from the rasterised parts in <dir>/<skin>/;
//       with --pose just that pose on a clear background
//   paw_sheets parts-doc --parts <parts.txt> [--check <PARTS.md>]
//       prints the parts table, or checks that the document holds it as it is now
//   paw_sheets --self-test
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Atlas.h"
#include "PartsDoc.h"
#include "Preview.h"
#include "Seal.h"
#include "SelfTest.h"
#include "Skin.h"
#include "SkinSheet.h"
#include "Text.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "paw_sheets: %s\n", message.c_str());
    return 1;
}

int usage() {
    return fail(
        "usage: paw_sheets skin --style S --palette P... IN.svg OUT.svg | "
        "skin-sheet --style S --palette P... --parts P OUT.svg OUT-LAYOUT | "
        "pack --sheet OUT.plist [--list L] [--from PREFIX PNG LAYOUT]... [--padding N] [--max N] "
        "[--key-file K] [--smaller HALF.plist] [--clear-margin N [--clear-margin-only PREFIX]...] "
        "| "
        "preview --parts P --poses P --work DIR --out OUT.svg [--scale S] [--pose P] SKIN... | "
        "parts-doc --parts P [--check DOC] | --self-test");
}

// The arguments shared by the skin commands: a style, palettes, other options, files.
struct SkinArguments {
    std::string stylePath, partsPath;
    std::vector<std::string> palettes, files;
};

SkinArguments readSkinArguments(const std::vector<std::string>& args) {
    SkinArguments result;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--style" && hasValue) {
            result.stylePath = args[++i];
        } else if (args[i] == "--palette" && hasValue) {
            result.palettes.push_back(args[++i]);
        } else if (args[i] == "--parts" && hasValue) {
            result.partsPath = args[++i];
        } else {
            result.files.push_back(args[i]);
        }
    }
    return result;
}

// The palette (later files win) and the stylesheet filled in with it.
bool loadSkinStyle(const SkinArguments& skin, sheets::Palette& palette, std::string& css,
                   std::string& error) {
    for (const std::string& path : skin.palettes) {
        auto text = sheets::readTextFile(path);
        if (!text) {
            error = "cannot read " + path;
            return false;
        }
        if (!palette.addText(*text, path, error)) return false;
    }
    auto style = sheets::readTextFile(skin.stylePath);
    if (!style) {
        error = "cannot read " + skin.stylePath;
        return false;
    }
    return palette.expandStyle(*style, css, error);
}

int makeSkin(const std::vector<std::string>& args) {
    const SkinArguments skin = readSkinArguments(args);
    if (skin.stylePath.empty() || skin.palettes.empty() || skin.files.size() != 2) return usage();
    sheets::Palette palette;
    std::string css, result, error;
    if (!loadSkinStyle(skin, palette, css, error)) return fail(skin.files[1] + ": " + error);
    auto svg = sheets::readTextFile(skin.files[0]);
    if (!svg) return fail("cannot read " + skin.files[0]);
    if (!sheets::restyleSvg(*svg, css, result, error)) return fail(skin.files[0] + ": " + error);
    if (!sheets::writeTextFile(skin.files[1], result)) return fail("cannot write " + skin.files[1]);
    return 0;
}

int makeSkinSheet(const std::vector<std::string>& args) {
    const SkinArguments skin = readSkinArguments(args);
    if (skin.stylePath.empty() || skin.palettes.empty() || skin.partsPath.empty() ||
        skin.files.size() != 2) {
        return usage();
    }
    sheets::Palette palette;
    std::string css, error, svg;
    if (!loadSkinStyle(skin, palette, css, error)) return fail(skin.files[0] + ": " + error);
    auto partsText = sheets::readTextFile(skin.partsPath);
    if (!partsText) return fail("cannot read " + skin.partsPath);
    std::vector<sheets::PartSpec> parts;
    if (!sheets::parsePartList(*partsText, parts, error))
        return fail(skin.partsPath + ": " + error);
    sheets::SkinLayout layout;
    const std::string folder = std::filesystem::path(skin.partsPath).parent_path().string();
    if (!sheets::buildSkinSheet(parts, palette, css, folder.empty() ? "." : folder, svg, layout,
                                error)) {
        return fail(error);
    }
    if (!sheets::writeTextFile(skin.files[0], svg) ||
        !sheets::writeTextFile(skin.files[1], sheets::layoutText(layout))) {
        return fail("cannot write " + skin.files[0]);
    }
    return 0;
}

// Adds the parts of one skin picture as frames named prefix + part + ".png".
bool addSkinFrames(const std::string& prefix, const std::string& picturePath,
                   const std::string& layoutPath, std::vector<sheets::SourceFrame>& frames,
                   std::string& error) {
    auto layoutText = sheets::readTextFile(layoutPath);
    if (!layoutText) {
        error = "cannot read " + layoutPath;
        return false;
    }
    sheets::SkinLayout layout;
    if (!sheets::parseLayout(*layoutText, layout, error)) {
        error = layoutPath + ": " + error;
        return false;
    }
    auto picture = sheets::readPng(picturePath, error);
    if (!picture) return false;
    if (picture->width != layout.width || picture->height != layout.height) {
        error = picturePath + " does not have the size its layout gives";
        return false;
    }
    for (const sheets::LaidOutPart& part : layout.parts) {
        const sheets::Box box{part.x, part.y, part.width, part.height};
        if (box.x < 0 || box.y < 0 || box.right() > picture->width ||
            box.bottom() > picture->height) {
            error = layoutPath + ": " + part.name + " lies outside the picture";
            return false;
        }
        frames.push_back({prefix + part.name + ".png", sheets::cutOut(*picture, box)});
    }
    return true;
}

bool addListedFrames(const std::string& listPath, std::vector<sheets::SourceFrame>& frames,
                     std::string& error) {
    auto list = sheets::readTextFile(listPath);
    if (!list) {
        error = "cannot read " + listPath;
        return false;
    }
    std::istringstream lines(*list);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, path;
        if (!(words >> name) || name[0] == '#') continue;
        if (!(words >> path)) {
            error = listPath + ": no picture for frame " + name;
            return false;
        }
        int density = 1;
        if (std::string word; words >> word && word[0] != '#') {
            if (word.size() > 2 || word.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(word) < 1) {
                error = listPath + ": " + word + " is not a whole number of pixels per unit (" +
                        name + ")";
                return false;
            }
            density = std::stoi(word);
        }
        auto picture = sheets::readPng(path, error);
        if (!picture) return false;
        frames.push_back({name, std::move(*picture), density});
    }
    return true;
}

std::optional<sheets::ArchiveKey> readArchiveKey(const std::string& path, std::string& error) {
    auto text = sheets::readTextFile(path);
    if (!text) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    auto key = sheets::parseArchiveKey(*text, error);
    if (!key) error = path + ": " + error;
    return key;
}

int pack(const std::vector<std::string>& args) {
    std::string sheetPath, smallerPath, error;
    std::optional<sheets::ArchiveKey> key;
    sheets::AtlasOptions options;
    std::vector<sheets::SourceFrame> frames;
    for (size_t i = 0; i < args.size(); ++i) {
        const size_t left = args.size() - i - 1;
        if (args[i] == "--sheet" && left >= 1) {
            sheetPath = args[++i];
        } else if (args[i] == "--smaller" && left >= 1) {
            smallerPath = args[++i];
        } else if (args[i] == "--list" && left >= 1) {
            if (!addListedFrames(args[++i], frames, error)) return fail(error);
        } else if (args[i] == "--from" && left >= 3) {
            if (!addSkinFrames(args[i + 1], args[i + 2], args[i + 3], frames, error)) {
                return fail(error);
            }
            i += 3;
        } else if (args[i] == "--padding" && left >= 1) {
            options.padding = std::stoi(args[++i]);
        } else if (args[i] == "--max" && left >= 1) {
            options.maxSide = std::stoi(args[++i]);
        } else if (args[i] == "--clear-margin" && left >= 1) {
            options.clearMargin = std::stoi(args[++i]);
            if (options.clearMargin < 0 || options.clearMargin > 16) {
                return fail("--clear-margin " + args[i] + ": from 0 to 16 texels");
            }
        } else if (args[i] == "--clear-margin-only" && left >= 1) {
            options.clearMarginPrefixes.push_back(args[++i]);
        } else if (args[i] == "--key-file" && left >= 1) {
            key = readArchiveKey(args[++i], error);
            if (!key) return fail(error);
        } else {
            return usage();
        }
    }
    if (sheetPath.empty() || frames.empty()) return usage();

    auto atlas = sheets::buildAtlas(frames, options, error);
    if (!atlas) return fail(sheetPath + ": " + error);
    const auto pictureName = sheets::writeSheetPicture(sheetPath, atlas->picture, key, error);
    if (!pictureName) return fail(error);
    std::string text = sheets::sheetText(*atlas, *pictureName);
    if (!smallerPath.empty()) {
        // The copy at half the pixels, for screens with few pixels per design unit.
        std::vector<sheets::SourceFrame> halves;
        for (const sheets::SourceFrame& frame : frames)
            halves.push_back(sheets::halved(frame));
        auto smaller = sheets::buildAtlas(halves, options, error);
        if (!smaller) return fail(smallerPath + ": " + error);
        const auto smallerPicture =
            sheets::writeSheetPicture(smallerPath, smaller->picture, key, error);
        if (!smallerPicture) return fail(error);
        if (!sheets::writeTextFile(smallerPath, sheets::sheetText(*smaller, *smallerPicture)))
            return fail("cannot write " + smallerPath);
        const size_t slash = smallerPath.rfind('/');
        text += "smaller 0.5 " +
                (slash == std::string::npos ? smallerPath : smallerPath.substr(slash + 1)) + "\n";
    }
    if (!sheets::writeTextFile(sheetPath, text)) return fail("cannot write " + sheetPath);
    return 0;
}

int preview(const std::vector<std::string>& args) {
    sheets::PreviewRequest request;
    std::string partsPath, posesPath, outPath, error;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--parts" && hasValue) {
            partsPath = args[++i];
        } else if (args[i] == "--poses" && hasValue) {
            posesPath = args[++i];
        } else if (args[i] == "--work" && hasValue) {
            request.workDir = args[++i];
        } else if (args[i] == "--out" && hasValue) {
            outPath = args[++i];
        } else if (args[i] == "--pose" && hasValue) {
            request.onlyPose = args[++i];
        } else if (args[i] == "--scale" && hasValue) {
            request.scale = std::stod(args[++i]);
        } else {
            request.skins.push_back(args[i]);
        }
    }
    auto parts = sheets::readTextFile(partsPath);
    auto poses = sheets::readTextFile(posesPath);
    if (!parts || !poses || request.workDir.empty() || outPath.empty()) return usage();
    request.partsText = *parts;
    request.posesText = *poses;
    if (!sheets::writePreview(request, outPath, error)) return fail(error);
    return 0;
}

int partsDoc(const std::vector<std::string>& args) {
    std::string partsPath, documentPath, table, error;
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--parts") {
            partsPath = args[i + 1];
        } else if (args[i] == "--check") {
            documentPath = args[i + 1];
        } else {
            return usage();
        }
    }
    if (partsPath.empty() || args.size() % 2 != 0) return usage();
    if (!sheets::partsTable(partsPath, table, error)) return fail(error);
    if (documentPath.empty()) {
        std::fputs(table.c_str(), stdout);
        return 0;
    }
    auto document = sheets::readTextFile(documentPath);
    std::string written;
    if (!document || !sheets::tableInDocument(*document, written)) {
        return fail(documentPath + " has no parts table between its marker lines");
    }
    if (written != table) {
        return fail(documentPath + " has an old parts table; the table now reads:\n" + table +
                    "(paw_sheets parts-doc --parts " + partsPath + " prints it)");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "skin") return makeSkin(args);
    if (command == "skin-sheet") return makeSkinSheet(args);
    if (command == "pack") return pack(args);
    if (command == "preview") return preview(args);
    if (command == "parts-doc") return partsDoc(args);
    if (command == "--self-test") return sheets::runSelfTest();
    return usage();
}
