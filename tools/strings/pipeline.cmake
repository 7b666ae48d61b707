# The two strings files: assets/strings/strings (Chinese) and strings_en (English) are checked
# and then copied unchanged to Resources/pawtumble/. A file the game would read wrong, a
# missing key or a text too long for its label fails the build.
set(PAW_STRINGS_TOOL_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PAW_STRINGS_SOURCE_DIR ${CMAKE_SOURCE_DIR}/assets/strings)

add_executable(paw_strings_check
    ${PAW_STRINGS_TOOL_DIR}/strings_check.cpp
    ${PAW_STRINGS_TOOL_DIR}/StringsCheck.cpp
    ${PAW_STRINGS_TOOL_DIR}/StringRules.cpp
    ${PAW_STRINGS_TOOL_DIR}/StringsFile.cpp)
target_link_libraries(paw_strings_check PRIVATE paw_warnings)

set(PAW_STRINGS_CHINESE ${PAW_STRINGS_SOURCE_DIR}/strings)
set(PAW_STRINGS_ENGLISH ${PAW_STRINGS_SOURCE_DIR}/strings_en)
set(PAW_STRINGS_OUTPUTS ${PAW_RESOURCES_DIR}/strings ${PAW_RESOURCES_DIR}/strings_en)

add_custom_command(OUTPUT ${PAW_STRINGS_OUTPUTS}
    COMMAND paw_strings_check ${PAW_STRINGS_CHINESE} ${PAW_STRINGS_ENGLISH}
    COMMAND ${CMAKE_COMMAND} -E copy ${PAW_STRINGS_CHINESE} ${PAW_RESOURCES_DIR}/strings
    COMMAND ${CMAKE_COMMAND} -E copy ${PAW_STRINGS_ENGLISH} ${PAW_RESOURCES_DIR}/strings_en
    DEPENDS ${PAW_STRINGS_CHINESE} ${PAW_STRINGS_ENGLISH} paw_strings_check
    COMMENT "Checking and copying the strings files" VERBATIM)

add_custom_target(assets_strings DEPENDS ${PAW_STRINGS_OUTPUTS})
paw_add_asset_outputs(assets_strings)

if(PAWTUMBLE_TESTS)
    add_test(NAME strings_check
             COMMAND paw_strings_check ${PAW_STRINGS_CHINESE} ${PAW_STRINGS_ENGLISH})
    add_test(NAME strings_check_selftest COMMAND paw_strings_check --self-test)
endif()
