# Sound effects and music: recipes in assets/sounds and note data in assets/music become the
# .mp3/.wav files the game names, under Resources/pawtumble/ and Resources/pawtumble/bgm/.
set(PAW_SOUND_TOOL_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PAW_SOUND_WORK_DIR ${CMAKE_BINARY_DIR}/sound_work)
file(MAKE_DIRECTORY ${PAW_SOUND_WORK_DIR} ${PAW_RESOURCES_DIR}/bgm)

add_library(paw_sound_common STATIC
    ${PAW_SOUND_TOOL_DIR}/Text.cpp ${PAW_SOUND_TOOL_DIR}/Wav.cpp ${PAW_SOUND_TOOL_DIR}/Level.cpp)
target_link_libraries(paw_sound_common PRIVATE paw_warnings)

add_executable(paw_sfx ${PAW_SOUND_TOOL_DIR}/sfx_main.cpp ${PAW_SOUND_TOOL_DIR}/Recipe.cpp
                       ${PAW_SOUND_TOOL_DIR}/Synth.cpp)
target_link_libraries(paw_sfx PRIVATE paw_sound_common paw_warnings)

add_executable(paw_music ${PAW_SOUND_TOOL_DIR}/music_main.cpp ${PAW_SOUND_TOOL_DIR}/Song.cpp
                         ${PAW_SOUND_TOOL_DIR}/Midi.cpp ${PAW_SOUND_TOOL_DIR}/Finish.cpp)
target_link_libraries(paw_music PRIVATE paw_sound_common paw_warnings)

find_program(PAW_LAME lame REQUIRED)
find_program(PAW_FLUIDSYNTH fluidsynth REQUIRED)
find_file(PAW_SOUNDFONT FluidR3_GM.sf2 PATHS /usr/share/sounds/sf2 REQUIRED NO_DEFAULT_PATH)

# Fixed settings and no tags: the same WAV always gives the same MP3 bytes.
set(PAW_LAME_EFFECT_FLAGS --quiet --noreplaygain -m m -b 96)
set(PAW_LAME_MUSIC_FLAGS --quiet --noreplaygain -m j -b 128)

# These two are played as WAV; every other effect is an MP3.
set(PAW_WAV_EFFECTS endscore roc)

file(GLOB PAW_EFFECT_RECIPES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/sounds/*.sfx)
set(PAW_SOUND_OUTPUTS "")
foreach(recipe IN LISTS PAW_EFFECT_RECIPES)
    get_filename_component(name ${recipe} NAME_WE)
    if(name IN_LIST PAW_WAV_EFFECTS)
        set(output ${PAW_RESOURCES_DIR}/${name}.wav)
        add_custom_command(OUTPUT ${output}
            COMMAND paw_sfx ${recipe} ${output}
            DEPENDS ${recipe} paw_sfx
            COMMENT "Synthesising ${name}.wav" VERBATIM)
    else()
        set(output ${PAW_RESOURCES_DIR}/${name}.mp3)
        set(wav ${PAW_SOUND_WORK_DIR}/${name}.wav)
        add_custom_command(OUTPUT ${output}
            COMMAND paw_sfx ${recipe} ${wav}
            COMMAND ${PAW_LAME} ${PAW_LAME_EFFECT_FLAGS} ${wav} ${output}
            DEPENDS ${recipe} paw_sfx
            COMMENT "Synthesising ${name}.mp3" VERBATIM)
    endif()
    list(APPEND PAW_SOUND_OUTPUTS ${output})
endforeach()

# Music: note data -> MIDI -> fluidsynth (float, one core: the same notes give the same
# samples) -> loop cut and level -> lame.
file(GLOB PAW_SONGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/music/*.song)
foreach(song IN LISTS PAW_SONGS)
    get_filename_component(name ${song} NAME_WE)
    set(output ${PAW_RESOURCES_DIR}/bgm/${name}.mp3)
    set(work ${PAW_SOUND_WORK_DIR}/bgm_${name})
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PAW_RESOURCES_DIR}/bgm
        COMMAND paw_music midi ${song} ${work}.mid
        COMMAND ${PAW_FLUIDSYNTH} -q -ni -o synth.cpu-cores=1 -o audio.file.format=float
                -r 44100 -F ${work}.render.wav ${PAW_SOUNDFONT} ${work}.mid
        COMMAND paw_music finish ${song} ${work}.render.wav ${work}.wav
        COMMAND ${PAW_LAME} ${PAW_LAME_MUSIC_FLAGS} ${work}.wav ${output}
        DEPENDS ${song} paw_music
        COMMENT "Rendering bgm/${name}.mp3" VERBATIM)
    list(APPEND PAW_SOUND_OUTPUTS ${output})
endforeach()

add_custom_target(assets_sound DEPENDS ${PAW_SOUND_OUTPUTS})
paw_add_asset_outputs(assets_sound)

if(PAWTUMBLE_TESTS)
    add_test(NAME sound_sfx_selftest COMMAND paw_sfx --self-test)
    add_test(NAME sound_music_selftest COMMAND paw_music --self-test)
endif()
