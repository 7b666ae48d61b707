# Pictures: SVG sources under assets/pictures are rasterised with rsvg-convert (one pixel per
# design unit, or more for the frames a density.txt names) and packed by paw_sheets into the
# sheets and pictures the game names.
# Layout and conventions: assets/pictures/README.md.
set(PAW_SHEETS_TOOL_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PAW_PICTURES_DIR ${CMAKE_SOURCE_DIR}/assets/pictures)
set(PAW_PICTURES_WORK ${CMAKE_BINARY_DIR}/pictures_work)

find_package(PNG REQUIRED)
pkg_check_modules(PAW_SHEETS_CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
find_program(PAW_RSVG rsvg-convert REQUIRED)

# The packed sheet pictures are sealed under the archive key, a build setting the game hands
# to its texture loader (Classes/CMakeLists.txt defines it with the same default; this folder
# is configured first). The tool reads it from a file, so it never shows in build output.
if(NOT DEFINED PAWTUMBLE_TEXTURE_KEY)
    set(PAWTUMBLE_TEXTURE_KEY "5061777475626c65536865657473a1b2" CACHE STRING
        "32 hex digits: the 128-bit key of the packed sheet pictures")
endif()
set(PAW_ARCHIVE_KEY_FILE ${PAW_PICTURES_WORK}/archive.key)
file(CONFIGURE OUTPUT ${PAW_ARCHIVE_KEY_FILE} CONTENT "${PAWTUMBLE_TEXTURE_KEY}\n" @ONLY)

add_executable(paw_sheets
    ${PAW_SHEETS_TOOL_DIR}/sheets_main.cpp ${PAW_SHEETS_TOOL_DIR}/Atlas.cpp
    ${PAW_SHEETS_TOOL_DIR}/Packer.cpp ${PAW_SHEETS_TOOL_DIR}/Png.cpp
    ${PAW_SHEETS_TOOL_DIR}/Skin.cpp ${PAW_SHEETS_TOOL_DIR}/SkinSheet.cpp
    ${PAW_SHEETS_TOOL_DIR}/Text.cpp ${PAW_SHEETS_TOOL_DIR}/Preview.cpp
    ${PAW_SHEETS_TOOL_DIR}/PartsDoc.cpp ${PAW_SHEETS_TOOL_DIR}/Seal.cpp
    ${PAW_SHEETS_TOOL_DIR}/SelfTest.cpp)
target_link_libraries(paw_sheets PRIVATE PNG::PNG PkgConfig::PAW_SHEETS_CRYPTO paw_warnings)

set(PAW_PICTURE_OUTPUTS "")

# A folder's density.txt names the frames drawn at more than one pixel per design unit, for
# the pictures the game shows enlarged (assets/pictures/README.md, "Finer frames"). Sets
# <prefix><frame> to each listed frame's pixels per unit and <prefix>LISTED to the names.
function(paw_read_densities file prefix)
    set(listed "")
    if(EXISTS ${file})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
        file(STRINGS ${file} lines)
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "#.*" "" line "${line}")
            string(STRIP "${line}" line)
            if(line STREQUAL "")
                continue()
            endif()
            if(NOT line MATCHES "^([^ \t]+)[ \t]+([1-8])$")
                message(FATAL_ERROR "${file}: \"${line}\" is not a frame name and a whole "
                                    "number of pixels per unit from 1 to 8")
            endif()
            set(${prefix}${CMAKE_MATCH_1} ${CMAKE_MATCH_2} PARENT_SCOPE)
            list(APPEND listed ${CMAKE_MATCH_1})
        endforeach()
    endif()
    set(${prefix}LISTED ${listed} PARENT_SCOPE)
endfunction()

# Every frame that a density file names must be one of the frames drawn beside it.
function(paw_check_densities file listed frames)
    foreach(frame IN LISTS listed)
        if(NOT frame IN_LIST frames)
            message(FATAL_ERROR "${file}: ${frame} is not a frame of this folder")
        endif()
    endforeach()
endfunction()

# Rasterises one frame's SVG at its pixels per unit to <work_base>.png, or to
# <work_base>@<k>x.png when denser (so that changing the density makes a new file), and
# sets <out> to that PNG and <out>_LINE to the frame's line in the packer's list.
function(paw_rasterise_frame source work_base frame density out)
    if(density GREATER 1)
        set(png ${work_base}@${density}x.png)
        add_custom_command(OUTPUT ${png} COMMAND ${PAW_RSVG} --zoom ${density} ${source} -o ${png}
                           DEPENDS ${source} VERBATIM)
        set(${out}_LINE "${frame} ${png} ${density}\n" PARENT_SCOPE)
    else()
        set(png ${work_base}.png)
        add_custom_command(OUTPUT ${png} COMMAND ${PAW_RSVG} ${source} -o ${png}
                           DEPENDS ${source} VERBATIM)
        set(${out}_LINE "${frame} ${png}\n" PARENT_SCOPE)
    endif()
    set(${out} ${png} PARENT_SCOPE)
endfunction()

# --- Role skins -> roles/roles.pv.plist ------------------------------------------------------
# Per skin, paw_sheets lays every part out in one SVG with the skin's palette, so that one
# rasteriser run draws the whole skin; the packer then cuts the parts back out.
set(PAW_ROLES_SOURCE ${PAW_PICTURES_DIR}/roles)
set(PAW_ROLES_WORK ${PAW_PICTURES_WORK}/roles)
set(PAW_SKINS 1p 2p 3p 4p 5p 6p 7p 8p 9p 10p 100p 101p 102p)
file(GLOB PAW_ROLE_PICTURES CONFIGURE_DEPENDS ${PAW_ROLES_SOURCE}/parts/*.svg
     ${PAW_ROLES_SOURCE}/extras/*.svg)
set(PAW_ROLE_COMMON ${PAW_ROLES_SOURCE}/parts.txt ${PAW_ROLES_SOURCE}/style.css
    ${PAW_ROLES_SOURCE}/palettes/defaults.pal ${PAW_ROLE_PICTURES})
set(PAW_ROLE_PACK_ARGS "")
set(PAW_ROLE_SKIN_PICTURES "")
foreach(skin IN LISTS PAW_SKINS)
    set(work ${PAW_ROLES_WORK}/${skin})
    file(MAKE_DIRECTORY ${work})
    set(palette ${PAW_ROLES_SOURCE}/palettes/${skin}.pal)
    add_custom_command(OUTPUT ${work}/sheet.png ${work}/layout.txt
        COMMAND paw_sheets skin-sheet --style ${PAW_ROLES_SOURCE}/style.css
                --palette ${PAW_ROLES_SOURCE}/palettes/defaults.pal --palette ${palette}
                --parts ${PAW_ROLES_SOURCE}/parts.txt ${work}/sheet.svg ${work}/layout.txt
        COMMAND ${PAW_RSVG} ${work}/sheet.svg -o ${work}/sheet.png
        DEPENDS ${palette} ${PAW_ROLE_COMMON} paw_sheets
        COMMENT "Drawing role skin ${skin}" VERBATIM)
    list(APPEND PAW_ROLE_PACK_ARGS --from ${skin}/ ${work}/sheet.png ${work}/layout.txt)
    list(APPEND PAW_ROLE_SKIN_PICTURES ${work}/sheet.png)
endforeach()
set(PAW_ROLE_SHEET ${PAW_RESOURCES_DIR}/roles/roles.pv.plist)
file(MAKE_DIRECTORY ${PAW_RESOURCES_DIR}/roles)
add_custom_command(OUTPUT ${PAW_ROLE_SHEET} ${PAW_RESOURCES_DIR}/roles/roles.pv.pawx
           ${PAW_RESOURCES_DIR}/roles/roles.pv.half.plist ${PAW_RESOURCES_DIR}/roles/roles.pv.half.pawx
    COMMAND paw_sheets pack --sheet ${PAW_ROLE_SHEET} --max 4096 ${PAW_ROLE_PACK_ARGS}
            --key-file ${PAW_ARCHIVE_KEY_FILE} --smaller ${PAW_RESOURCES_DIR}/roles/roles.pv.half.plist
    DEPENDS ${PAW_ROLE_SKIN_PICTURES} ${PAW_ARCHIVE_KEY_FILE} paw_sheets
    COMMENT "Packing roles/roles.pv.plist" VERBATIM)
list(APPEND PAW_PICTURE_OUTPUTS ${PAW_ROLE_SHEET} ${PAW_RESOURCES_DIR}/roles/roles.pv.pawx
     ${PAW_RESOURCES_DIR}/roles/roles.pv.half.plist ${PAW_RESOURCES_DIR}/roles/roles.pv.half.pawx)

# --- The in-game set -> ingame/sprite.pv.plist ------------------------------------------------
# One SVG per frame: ingame/<name>.svg becomes the frame "<name>.png"; ingame/density.txt
# names the finer ones.
file(GLOB PAW_INGAME_PICTURES CONFIGURE_DEPENDS ${PAW_PICTURES_DIR}/ingame/*.svg)
file(MAKE_DIRECTORY ${PAW_PICTURES_WORK}/ingame ${PAW_RESOURCES_DIR}/ingame)
set(PAW_INGAME_DENSITIES ${PAW_PICTURES_DIR}/ingame/density.txt)
paw_read_densities(${PAW_INGAME_DENSITIES} PAW_INGAME_DENSITY_)
set(PAW_INGAME_LIST "")
set(PAW_INGAME_PNGS "")
set(PAW_INGAME_FRAMES "")
foreach(source IN LISTS PAW_INGAME_PICTURES)
    get_filename_component(name ${source} NAME_WE)
    set(density 1)
    if(DEFINED PAW_INGAME_DENSITY_${name}.png)
        set(density ${PAW_INGAME_DENSITY_${name}.png})
    endif()
    paw_rasterise_frame(${source} ${PAW_PICTURES_WORK}/ingame/${name} ${name}.png ${density} png)
    string(APPEND PAW_INGAME_LIST "${png_LINE}")
    list(APPEND PAW_INGAME_PNGS ${png})
    list(APPEND PAW_INGAME_FRAMES ${name}.png)
endforeach()
paw_check_densities(${PAW_INGAME_DENSITIES} "${PAW_INGAME_DENSITY_LISTED}" "${PAW_INGAME_FRAMES}")
file(CONFIGURE OUTPUT ${PAW_PICTURES_WORK}/ingame_frames.txt CONTENT "${PAW_INGAME_LIST}" @ONLY)
set(PAW_INGAME_SHEET ${PAW_RESOURCES_DIR}/ingame/sprite.pv.plist)
add_custom_command(OUTPUT ${PAW_INGAME_SHEET} ${PAW_RESOURCES_DIR}/ingame/sprite.pv.pawx
           ${PAW_RESOURCES_DIR}/ingame/sprite.pv.half.plist ${PAW_RESOURCES_DIR}/ingame/sprite.pv.half.pawx
    COMMAND paw_sheets pack --sheet ${PAW_INGAME_SHEET} --max 2048
            --list ${PAW_PICTURES_WORK}/ingame_frames.txt --key-file ${PAW_ARCHIVE_KEY_FILE}
            --smaller ${PAW_RESOURCES_DIR}/ingame/sprite.pv.half.plist
    DEPENDS ${PAW_INGAME_PNGS} ${PAW_PICTURES_WORK}/ingame_frames.txt ${PAW_ARCHIVE_KEY_FILE}
            paw_sheets
    COMMENT "Packing ingame/sprite.pv.plist" VERBATIM)
list(APPEND PAW_PICTURE_OUTPUTS ${PAW_INGAME_SHEET} ${PAW_RESOURCES_DIR}/ingame/sprite.pv.pawx
     ${PAW_RESOURCES_DIR}/ingame/sprite.pv.half.plist ${PAW_RESOURCES_DIR}/ingame/sprite.pv.half.pawx)

# --- Sheets by folder: sheets/<path>/ -> <path>.pv.plist ----------------------------------------
# A folder under sheets/ that holds SVGs is a sheet: sheets/end/sprite/end_crown.svg becomes the
# frame "end_crown.png" of end/sprite.pv.plist. Folders inside a sheet folder give frame names
# with that folder: sheets/tuto/sprite/tuto/tuto_bg_film.svg is "tuto/tuto_bg_film.png" of
# tuto/sprite.pv.plist. So a sheet is the outermost folder with SVGs directly in it.
set(PAW_SHEETS_SOURCE ${PAW_PICTURES_DIR}/sheets)
set(PAW_SHEETS_WORK ${PAW_PICTURES_WORK}/sheets)
file(GLOB_RECURSE PAW_SHEET_PICTURES CONFIGURE_DEPENDS ${PAW_SHEETS_SOURCE}/*.svg)
set(PAW_SHEET_FOLDERS "")
foreach(source IN LISTS PAW_SHEET_PICTURES)
    file(RELATIVE_PATH relative ${PAW_SHEETS_SOURCE} ${source})
    get_filename_component(folder ${relative} DIRECTORY)
    list(APPEND PAW_SHEET_FOLDERS ${folder})
endforeach()
list(REMOVE_DUPLICATES PAW_SHEET_FOLDERS)
set(PAW_SHEET_ROOTS "")
foreach(folder IN LISTS PAW_SHEET_FOLDERS)
    set(inside_another FALSE)
    foreach(other IN LISTS PAW_SHEET_FOLDERS)
        string(FIND "${folder}/" "${other}/" at)
        if(at EQUAL 0 AND NOT other STREQUAL folder)
            set(inside_another TRUE)
        endif()
    endforeach()
    if(folder STREQUAL "")
        message(FATAL_ERROR "assets/pictures/sheets: SVGs belong in a sheet's folder, not at the top")
    elseif(NOT inside_another)
        list(APPEND PAW_SHEET_ROOTS ${folder})
    endif()
endforeach()
foreach(sheet IN LISTS PAW_SHEET_ROOTS)
    file(GLOB_RECURSE pictures CONFIGURE_DEPENDS ${PAW_SHEETS_SOURCE}/${sheet}/*.svg)
    # The sheet folder's density.txt names its finer frames.
    set(densities ${PAW_SHEETS_SOURCE}/${sheet}/density.txt)
    paw_read_densities(${densities} PAW_SHEET_DENSITY_${sheet}/)
    set(frame_list "")
    set(frame_pngs "")
    set(frame_names "")
    foreach(source IN LISTS pictures)
        file(RELATIVE_PATH frame ${PAW_SHEETS_SOURCE}/${sheet} ${source})
        string(REGEX REPLACE "\\.svg$" "" frame ${frame})
        set(work_base ${PAW_SHEETS_WORK}/${sheet}/${frame})
        string(APPEND frame ".png")
        get_filename_component(png_folder ${work_base} DIRECTORY)
        file(MAKE_DIRECTORY ${png_folder})
        set(density 1)
        if(DEFINED PAW_SHEET_DENSITY_${sheet}/${frame})
            set(density ${PAW_SHEET_DENSITY_${sheet}/${frame}})
        endif()
        paw_rasterise_frame(${source} ${work_base} ${frame} ${density} png)
        string(APPEND frame_list "${png_LINE}")
        list(APPEND frame_pngs ${png})
        list(APPEND frame_names ${frame})
    endforeach()
    paw_check_densities(${densities} "${PAW_SHEET_DENSITY_${sheet}/LISTED}" "${frame_names}")
    string(REPLACE "/" "_" list_name ${sheet})
    set(list_file ${PAW_SHEETS_WORK}/${list_name}_frames.txt)
    file(CONFIGURE OUTPUT ${list_file} CONTENT "${frame_list}" @ONLY)
    set(plist ${PAW_RESOURCES_DIR}/${sheet}.pv.plist)
    # A sheet the game names otherwise (the lucky wheel's "wheel.plist") says so in the one
    # line of its folder's sheet-name.txt: the file name under Resources/pawtumble/.
    set(sheet_name_file ${PAW_SHEETS_SOURCE}/${sheet}/sheet-name.txt)
    if(EXISTS ${sheet_name_file})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sheet_name_file})
        file(STRINGS ${sheet_name_file} sheet_file LIMIT_COUNT 1)
        string(STRIP "${sheet_file}" sheet_file)
        if(NOT sheet_file MATCHES "^[A-Za-z0-9_/]+\\.plist$")
            message(FATAL_ERROR "${sheet_name_file}: a name like wheel.plist, not \"${sheet_file}\"")
        endif()
        set(plist ${PAW_RESOURCES_DIR}/${sheet_file})
    endif()
    # A sheet whose frames fade out at their edges (stars, glows cut from a wide picture)
    # asks for clear texels around each trimmed frame with "clear-margin N" in its folder's
    # sheet-options.txt, or "clear-margin N <name-prefix>..." for just the frames whose names
    # start so; without it frames are trimmed tight.
    set(pack_options "")
    set(options_file ${PAW_SHEETS_SOURCE}/${sheet}/sheet-options.txt)
    if(EXISTS ${options_file})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${options_file})
        file(STRINGS ${options_file} option_lines)
        foreach(line IN LISTS option_lines)
            string(REGEX REPLACE "#.*" "" line "${line}")
            string(STRIP "${line}" line)
            if(line STREQUAL "")
                continue()
            elseif(line MATCHES "^clear-margin[ \t]+([0-9]|1[0-6])(([ \t]+[A-Za-z0-9_/.]+)*)$")
                list(APPEND pack_options --clear-margin ${CMAKE_MATCH_1})
                string(REGEX MATCHALL "[A-Za-z0-9_/.]+" prefixes "${CMAKE_MATCH_2}")
                foreach(prefix IN LISTS prefixes)
                    list(APPEND pack_options --clear-margin-only ${prefix})
                endforeach()
            else()
                message(FATAL_ERROR "${options_file}: \"${line}\" is not \"clear-margin N\" "
                                    "with N from 0 to 16 texels, and frame name prefixes or none")
            endif()
        endforeach()
    endif()
    string(REGEX REPLACE "\\.plist$" ".pawx" sealed ${plist})
    # Every sheet has a copy at half the pixels beside it, for screens with few pixels per unit.
    string(REGEX REPLACE "\\.plist$" ".half" half ${plist})
    get_filename_component(plist_folder ${plist} DIRECTORY)
    file(MAKE_DIRECTORY ${plist_folder})
    add_custom_command(OUTPUT ${plist} ${sealed} ${half}.plist ${half}.pawx
        COMMAND paw_sheets pack --sheet ${plist} --max 2048 --list ${list_file}
                --key-file ${PAW_ARCHIVE_KEY_FILE} --smaller ${half}.plist ${pack_options}
        DEPENDS ${frame_pngs} ${list_file} ${PAW_ARCHIVE_KEY_FILE} paw_sheets
        COMMENT "Packing ${plist}" VERBATIM)
    list(APPEND PAW_PICTURE_OUTPUTS ${plist} ${sealed} ${half}.plist ${half}.pawx)
endforeach()

# --- Plain pictures by path: files/<path>.svg -> <path>.png -------------------------------------
# For pictures the game opens as files of their own rather than as frames of a sheet.
set(PAW_FILES_SOURCE ${PAW_PICTURES_DIR}/files)
file(GLOB_RECURSE PAW_FILE_PICTURES CONFIGURE_DEPENDS ${PAW_FILES_SOURCE}/*.svg)
foreach(source IN LISTS PAW_FILE_PICTURES)
    file(RELATIVE_PATH relative ${PAW_FILES_SOURCE} ${source})
    string(REGEX REPLACE "\\.svg$" ".png" relative ${relative})
    set(png ${PAW_RESOURCES_DIR}/${relative})
    get_filename_component(png_folder ${png} DIRECTORY)
    file(MAKE_DIRECTORY ${png_folder})
    add_custom_command(OUTPUT ${png} COMMAND ${PAW_RSVG} ${source} -o ${png}
                       DEPENDS ${source} COMMENT "Drawing ${relative}" VERBATIM)
    list(APPEND PAW_PICTURE_OUTPUTS ${png})
endforeach()

# --- Single pictures --------------------------------------------------------------------------
set(PAW_POSES ${PAW_ROLES_SOURCE}/poses.txt)
add_custom_command(OUTPUT ${PAW_RESOURCES_DIR}/particle_star.png
    COMMAND ${PAW_RSVG} ${PAW_PICTURES_DIR}/shared/particle_star.svg
            -o ${PAW_RESOURCES_DIR}/particle_star.png
    DEPENDS ${PAW_PICTURES_DIR}/shared/particle_star.svg VERBATIM)
# The splash shows two of the role cats: they are drawn from their skins first, and the
# splash is rendered from a copy beside them, where its picture references resolve.
set(PAW_SPLASH_CATS "")
foreach(cat IN ITEMS "1p splash-jump" "2p splash-wave")
    string(REPLACE " " ";" cat ${cat})
    list(GET cat 0 skin)
    list(GET cat 1 pose)
    add_custom_command(OUTPUT ${PAW_ROLES_WORK}/splash_${skin}.png
        COMMAND paw_sheets preview --parts ${PAW_ROLES_SOURCE}/parts.txt --poses ${PAW_POSES}
                --work ${PAW_ROLES_WORK} --out ${PAW_ROLES_WORK}/splash_${skin}.svg --scale 1
                --pose ${pose} ${skin}
        COMMAND ${PAW_RSVG} ${PAW_ROLES_WORK}/splash_${skin}.svg -o ${PAW_ROLES_WORK}/splash_${skin}.png
        DEPENDS ${PAW_ROLES_WORK}/${skin}/sheet.png ${PAW_POSES} paw_sheets VERBATIM)
    list(APPEND PAW_SPLASH_CATS ${PAW_ROLES_WORK}/splash_${skin}.png)
endforeach()
add_custom_command(OUTPUT ${PAW_RESOURCES_DIR}/Default.png
    COMMAND ${CMAKE_COMMAND} -E copy ${PAW_PICTURES_DIR}/shared/Default.svg
            ${PAW_PICTURES_WORK}/Default.svg
    COMMAND ${PAW_RSVG} ${PAW_PICTURES_WORK}/Default.svg -o ${PAW_RESOURCES_DIR}/Default.png
    DEPENDS ${PAW_PICTURES_DIR}/shared/Default.svg ${PAW_SPLASH_CATS}
    COMMENT "Drawing Default.png" VERBATIM)
list(APPEND PAW_PICTURE_OUTPUTS ${PAW_RESOURCES_DIR}/particle_star.png
     ${PAW_RESOURCES_DIR}/Default.png)

add_custom_target(assets_pictures DEPENDS ${PAW_PICTURE_OUTPUTS})
paw_add_asset_outputs(assets_pictures)

# --- A look at every skin in every pose (not part of the normal build) ------------------------
#   cmake --build build/default --target pictures_preview
#   -> build/default/pictures_work/roles/preview.png
add_custom_command(OUTPUT ${PAW_ROLES_WORK}/preview.png
    COMMAND paw_sheets preview --parts ${PAW_ROLES_SOURCE}/parts.txt --poses ${PAW_POSES}
            --work ${PAW_ROLES_WORK} --out ${PAW_ROLES_WORK}/preview.svg --scale 0.5 ${PAW_SKINS}
    COMMAND ${PAW_RSVG} ${PAW_ROLES_WORK}/preview.svg -o ${PAW_ROLES_WORK}/preview.png
    DEPENDS ${PAW_ROLE_SKIN_PICTURES} ${PAW_POSES} paw_sheets VERBATIM)
add_custom_target(pictures_preview DEPENDS ${PAW_ROLES_WORK}/preview.png)

if(PAWTUMBLE_TESTS)
    add_test(NAME sheets_selftest COMMAND paw_sheets --self-test)
    # The animation author's table of parts must say what the pictures are now.
    add_test(NAME sheets_parts_doc COMMAND paw_sheets parts-doc --parts ${PAW_ROLES_SOURCE}/parts.txt
             --check ${PAW_ROLES_SOURCE}/PARTS.md)
endif()
