# Fonts: the label font copied from its Debian package, and the digit atlases painted from
# the plans in assets/fonts into Resources/pawtumble/font/.
set(PAW_FONT_TOOL_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PAW_FONT_SOURCE_DIR ${CMAKE_SOURCE_DIR}/assets/fonts)
file(MAKE_DIRECTORY ${PAW_RESOURCES_DIR}/font)

pkg_check_modules(PAW_FONTTOOL_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(PAW_FONTTOOL_PNG REQUIRED IMPORTED_TARGET libpng)
add_executable(paw_fonts
    ${PAW_FONT_TOOL_DIR}/fonts_main.cpp ${PAW_FONT_TOOL_DIR}/AtlasPlan.cpp
    ${PAW_FONT_TOOL_DIR}/AtlasPainter.cpp ${PAW_FONT_TOOL_DIR}/AtlasCheck.cpp
    ${PAW_FONT_TOOL_DIR}/Raster.cpp ${PAW_FONT_TOOL_DIR}/Png.cpp)
target_link_libraries(paw_fonts PRIVATE PkgConfig::PAW_FONTTOOL_FREETYPE
                      PkgConfig::PAW_FONTTOOL_PNG paw_warnings)

# The font file a source names by its Debian path, with the package that installs it; a
# missing one stops the configure step with the package to install.
function(paw_font_source source out_font)
    file(STRINGS ${source} lines REGEX "^[ \t]*(font|package)[ \t]*=")
    set(font "")
    set(package "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*font[ \t]*=[ \t]*(.*[^ \t])[ \t]*$")
            set(font ${CMAKE_MATCH_1})
        elseif(line MATCHES "^[ \t]*package[ \t]*=[ \t]*(.*[^ \t])[ \t]*$")
            set(package ${CMAKE_MATCH_1})
        endif()
    endforeach()
    if(font STREQUAL "" OR package STREQUAL "")
        message(FATAL_ERROR "${source}: needs both \"font =\" and \"package =\" lines")
    endif()
    if(NOT EXISTS ${font})
        message(FATAL_ERROR "${source}: the font ${font} is not installed; "
                            "install the Debian package ${package}")
    endif()
    set(${out_font} ${font} PARENT_SCOPE)
endfunction()

set(PAW_FONT_OUTPUTS "")

# *.copy: a font file taken as it is, under the name its "output =" line gives.
file(GLOB PAW_FONT_COPIES CONFIGURE_DEPENDS ${PAW_FONT_SOURCE_DIR}/*.copy)
foreach(copy IN LISTS PAW_FONT_COPIES)
    paw_font_source(${copy} font)
    file(STRINGS ${copy} output_line REGEX "^[ \t]*output[ \t]*=")
    if(NOT output_line MATCHES "=[ \t]*([^ \t]+)[ \t]*$")
        message(FATAL_ERROR "${copy}: needs an \"output =\" line")
    endif()
    set(output ${PAW_RESOURCES_DIR}/${CMAKE_MATCH_1})
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E copy ${font} ${output}
        DEPENDS ${copy} ${font}
        COMMENT "Copying ${CMAKE_MATCH_1}" VERBATIM)
    list(APPEND PAW_FONT_OUTPUTS ${output})
endforeach()

# *.subset: a face of a font cut down to the characters the strings files use, plus the
# ranges its "unicodes =" line names (fonttools' pyftsubset).
find_program(PAW_PYFTSUBSET pyftsubset REQUIRED)
file(GLOB PAW_STRINGS_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/strings/*)
file(GLOB PAW_FONT_SUBSETS CONFIGURE_DEPENDS ${PAW_FONT_SOURCE_DIR}/*.subset)
foreach(subset IN LISTS PAW_FONT_SUBSETS)
    paw_font_source(${subset} font)
    set(face 0)
    set(unicodes "")
    set(output "")
    file(STRINGS ${subset} lines REGEX "^[ \t]*(face|unicodes|output)[ \t]*=")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*face[ \t]*=[ \t]*([0-9]+)")
            set(face ${CMAKE_MATCH_1})
        elseif(line MATCHES "^[ \t]*unicodes[ \t]*=[ \t]*([^ \t]+)")
            set(unicodes ${CMAKE_MATCH_1})
        elseif(line MATCHES "^[ \t]*output[ \t]*=[ \t]*([^ \t]+)")
            set(output ${CMAKE_MATCH_1})
        endif()
    endforeach()
    if(output STREQUAL "")
        message(FATAL_ERROR "${subset}: needs an \"output =\" line")
    endif()
    set(text_args "")
    foreach(strings IN LISTS PAW_STRINGS_FILES)
        list(APPEND text_args --text-file=${strings})
    endforeach()
    if(NOT unicodes STREQUAL "")
        list(APPEND text_args --unicodes=${unicodes})
    endif()
    add_custom_command(OUTPUT ${PAW_RESOURCES_DIR}/${output}
        COMMAND ${PAW_PYFTSUBSET} ${font} --font-number=${face} ${text_args}
                --layout-features=* --output-file=${PAW_RESOURCES_DIR}/${output}
        DEPENDS ${subset} ${font} ${PAW_STRINGS_FILES}
        COMMENT "Cutting ${output} down to the characters in use" VERBATIM)
    list(APPEND PAW_FONT_OUTPUTS ${PAW_RESOURCES_DIR}/${output})
endforeach()

# *.font: a digit atlas, painted and checked by paw_fonts.
file(GLOB PAW_FONT_ATLASES CONFIGURE_DEPENDS ${PAW_FONT_SOURCE_DIR}/*.font)
set(PAW_FONT_ATLAS_PAIRS "")
foreach(plan IN LISTS PAW_FONT_ATLASES)
    paw_font_source(${plan} font)
    get_filename_component(name ${plan} NAME_WE)
    set(output ${PAW_RESOURCES_DIR}/font/${name}.png)
    add_custom_command(OUTPUT ${output}
        COMMAND paw_fonts atlas ${plan} ${output}
        DEPENDS ${plan} ${font} paw_fonts
        COMMENT "Painting font/${name}.png" VERBATIM)
    list(APPEND PAW_FONT_OUTPUTS ${output})
    list(APPEND PAW_FONT_ATLAS_PAIRS "${name}|${plan}|${output}")
endforeach()

add_custom_target(assets_fonts DEPENDS ${PAW_FONT_OUTPUTS})
paw_add_asset_outputs(assets_fonts)

if(PAWTUMBLE_TESTS)
    add_test(NAME fonts_selftest COMMAND paw_fonts --self-test ${PAW_FONT_SOURCE_DIR})
    # The atlases the build made, checked as the game will find them.
    foreach(pair IN LISTS PAW_FONT_ATLAS_PAIRS)
        string(REPLACE "|" ";" parts ${pair})
        list(GET parts 0 name)
        list(GET parts 1 plan)
        list(GET parts 2 output)
        add_test(NAME fonts_atlas_${name} COMMAND paw_fonts check ${plan} ${output})
    endforeach()
endif()
