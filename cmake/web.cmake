# Imported targets for the browser build under the names the desktop's packages give them, so
# that every module links the same way on both. MUD_WEB_PREFIX is scripts/web's prefix.
set(MUD_WEB_PREFIX "" CACHE PATH "Prefix of the dependencies built for the browser")
if(NOT EXISTS "${MUD_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "MUD_WEB_PREFIX='${MUD_WEB_PREFIX}' holds no browser dependencies; build with scripts/web")
endif()
set(p "${MUD_WEB_PREFIX}")

function(mud_web_target name)
  cmake_parse_arguments(T "" "" "INCLUDES;LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${T_INCLUDES}"
                                           INTERFACE_LINK_LIBRARIES "${T_LIBS}")
endfunction()

mud_web_target(SDL2::SDL2 INCLUDES ${p}/include/SDL2 LIBS ${p}/lib/libSDL2.a)
mud_web_target(PkgConfig::BULLET INCLUDES ${p}/include/bullet
               LIBS "${p}/lib/libBulletDynamics.a;${p}/lib/libBulletCollision.a;${p}/lib/libLinearMath.a")
mud_web_target(PkgConfig::IMGUI INCLUDES ${p}/include/imgui LIBS ${p}/lib/libimgui.a)
mud_web_target(PkgConfig::STB INCLUDES ${p}/include/stb LIBS ${p}/lib/libstb.a)
mud_web_target(SQLite::SQLite3 INCLUDES ${p}/include LIBS ${p}/lib/libsqlite3.a)
mud_web_target(nlohmann_json::nlohmann_json INCLUDES ${p}/include)
mud_web_target(glm::glm INCLUDES ${p}/include)
# WebGL 2 comes with the link flags, not a library.
mud_web_target(OpenGL::GL)

# The page's file system holds the content where the desktop build finds it in the source tree.
set(MUD_CONTENT_DIR "/content")
# JSON reading reports errors by exception; WebAssembly's own exceptions are the small, fast kind.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
add_compile_options(-Wno-deprecated-experimental-coroutine)
