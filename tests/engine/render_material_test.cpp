/*
 * Checks that the material library finds entries by name, falls back to defaults for unknown names
 * and takes nothing from a file it refuses. The library and the log are shared by the whole
 * process, so the fixture resets both before each test. load() reports through its returned
 * string: empty means success, otherwise it holds the error text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/material_library.h"

namespace mud {
namespace {

class RenderMaterials : public ::testing::Test {
protected:
    void SetUp() override {
        // Log lines left by an earlier test would upset the exact counts below.
        Log::clear();
        MaterialLibrary::get().reset();
    }
    void TearDown() override { MaterialLibrary::get().reset(); }
    std::string write(const std::string& text) {
        std::string path =
            (std::filesystem::temp_directory_path() / "render_materials.json").string();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // load() reads it. Each call overwrites the same file.
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(RenderMaterials, FileEntriesAndBuiltInSkiesAreFoundByName) {
    auto& lib = MaterialLibrary::get();
    ASSERT_EQ(lib.load(MUD_FIXTURES_DIR "/render_content/materials.json"), "");
    const Material& red = lib.material("red_paint");
    EXPECT_FLOAT_EQ(red.color.r, 0.85f);
    EXPECT_FLOAT_EQ(red.reflectivity, 0.3f);
    EXPECT_EQ(lib.material("grass").pattern, Material::Pattern::Grass);
    EXPECT_LT(lib.material("glass").color.a, 1.0f);
    EXPECT_EQ(lib.skybox("sky_night").look, Skybox::Look::Night);
    EXPECT_EQ(lib.skybox("sky_evening").look, Skybox::Look::Evening);
    EXPECT_FLOAT_EQ(lib.cubeMap("cube_evening").tint.r, 1.0f);
}

TEST_F(RenderMaterials, UnknownNamesGiveTheDefaultWithOneLogLineEach) {
    auto& lib = MaterialLibrary::get();
    ASSERT_EQ(lib.load(MUD_FIXTURES_DIR "/render_content/materials.json"), "");
    // Five lookups of each unknown name must still leave one log line per name.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lib.materialIndex("chrome"), 0);
        EXPECT_EQ(lib.skybox("sky_mars").name, "sky_day");
        EXPECT_FLOAT_EQ(lib.cubeMap("cube_mars").tint.g, 1.0f);
    }
    EXPECT_EQ(Log::countContaining("unknown material 'chrome'"), 1u);
    EXPECT_EQ(Log::countContaining("unknown skybox 'sky_mars'"), 1u);
    EXPECT_EQ(Log::countContaining("unknown reflection cube map 'cube_mars'"), 1u);
    EXPECT_EQ(lib.materialIndex(""), 0) << "no name is the default, silently";
    // Three unknown names make three lines; a line for the empty name would make it four.
    EXPECT_EQ(Log::count(), 3u);
}

TEST_F(RenderMaterials, FaultyFilesAreRefusedWholeWithAnErrorNamingTheEntry) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Where a valid "ok" entry sits beside the bad part, a loader that stored entries as it read
    // them could leave "ok" behind.
    const Case cases[] = {
        {R"({"materials": {"ok": {}, "bad": {"color": "#12"}}})",
         "materials 'bad' has a bad value for 'color'"},
        {R"({"materials": {"ok": {}, "bad": {"colour": [1, 0, 0]}}})", "unknown field 'colour'"},
        {R"({"materials": {"ok": {}, "bad": {"pattern": "zebra"}}})", "bad value for 'pattern'"},
        {R"({"materials": {"ok": {}}, "textures": {}})", "unknown section 'textures'"},
        {R"({"materials": {"ok": {}}, "cubemaps": {"c": {"colour": [1, 1, 1]}}})",
         "cubemaps 'c' needs exactly a 'tint'"},
        {R"({"materials": {"ok": {}}, "skyboxes": {"s": {"look": "dusk"}}})",
         "skyboxes 's' has a bad value for 'look'"},
        {R"([1, 2])", "is not a JSON object"},
        {R"({"materials": )", "is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string path = write(c.text);
        std::string error = MaterialLibrary::get().load(path);
        // The error must name the file as well as the entry or section at fault.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        // The library is not reset between cases, so an "ok" kept from one case could fail later
        // ones too.
        EXPECT_FALSE(MaterialLibrary::get().hasMaterial("ok"))
            << "nothing of a faulty file is taken";
    }
    EXPECT_NE(MaterialLibrary::get().load("/nonexistent/materials.json").find("cannot be read"),
              std::string::npos);
}

}  // namespace
}  // namespace mud
