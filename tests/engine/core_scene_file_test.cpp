/*
 * Checks how scene and prefab files become objects, and how rotations, transforms and UI controls
 * behave once they exist. Text can be built into a detached scene, with faults returned in an
 * error string, or loaded by name into the running world through SceneManager, which looks in the
 * current content directory. Tests that need files of their own write them to a temporary folder,
 * point the content directory there and delete the folder at the end. The expected transform
 * values are recomputed from local ones or worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/render/light.h"
#include "engine/ui/widgets.h"
#include "support/probe.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

class SceneFiles : public ::testing::Test {
protected:
    // Some tests leave the content directory pointing elsewhere. Later tests in the same process
    // that load Menu depend on this reset to bring the fixtures back.
    void SetUp() override { resetEngine(); }
};

TEST_F(SceneFiles, FaultyFilesAreRefusedWithAnErrorNamingFileObjectAndField) {
    // Each string in mentions must occur somewhere in the error. The rest of the wording and the
    // order are free to change.
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> mentions;
    };
    // Each text carries one deliberate fault. The misspelt "lable" and "pnig" are the input being
    // tested and must stay as they are.
    const Case cases[] = {
        {"malformed JSON", R"({"objects": [ {"name": "A" )", {"T.json", "malformed JSON"}},
        {"unknown type",
         R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         {"T.json", "'A'", "unknown component type 'Nope'"}},
        {"unknown field",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "lable": "x"}]}]})",
         {"T.json", "'A'", "Probe.lable", "unknown field"}},
        {"wrong field type",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": "x"}]}]})",
         {"'A'", "Probe.count", "whole number"}},
        {"missing id",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "other": "#ghost"}]}]})",
         {"'A'", "Probe.other", "missing reference #ghost"}},
        {"unknown method in a binding",
         R"({"objects": [{"id": "p", "name": "P", "components": [{"type": "Probe"}]},
            {"name": "B", "components": [{"type": "Button", "onClick": [{"target": "#p", "component": "Probe", "method": "pnig"}]}]}]})",
         {"'B'", "Button.onClick", "unknown method 'Probe.pnig'"}},
        {"wrong argument in a binding",
         R"({"objects": [{"id": "p", "name": "P", "components": [{"type": "Probe"}]},
            {"name": "B", "components": [{"type": "Button", "onClick": [{"target": "#p", "component": "Probe", "method": "add", "arg": "five"}]}]}]})",
         {"'B'", "Button.onClick", "takes an int"}},
        {"unknown enum value",
         R"({"objects": [{"name": "T", "components": [{"type": "Text", "alignment": "Middle"}]}]})",
         {"'T'", "Text.alignment", "Middle", "Left, Center, Right"}},
        {"duplicate sibling names",
         R"({"objects": [{"name": "A"}, {"name": "A"}]})",
         {"'A'", "duplicate name"}},
        {"a name that is not a string",
         R"({"objects": [{"name": [{"type": "Probe"}]}]})",
         {"T.json", "needs a \"name\""}},
        {"unknown object key",
         R"({"objects": [{"name": "A", "colour": 3}]})",
         {"'A'", "unknown key 'colour'"}},
        {"missing prefab",
         R"({"objects": [{"prefab": "prefabs/none.json", "name": "X"}]})",
         {"prefabs/none.json", "not found"}},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message from the case before cannot satisfy the checks.
        std::string error;
        auto scene = SceneLoader::buildSceneFromText("T", c.text, "T.json", error);
        // A fault anywhere refuses the whole scene; no partly built one is returned.
        EXPECT_EQ(scene, nullptr) << c.what;
        for (const auto& m : c.mentions)
            EXPECT_NE(error.find(m), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(SceneFiles, ARefusedLoadLeavesTheRunningSceneAlone) {
    ASSERT_EQ(SceneManager::loadNow("Menu"), "");
    // Changed only after Menu has loaded, because scene names are looked up in the directory set
    // at the time.
    SceneManager::setContentDir(MUD_FIXTURES_DIR "/broken");
    SceneManager::load("Broken");
    // load only makes the request. The file is read and refused during this frame.
    World::get().frame(1 / 60.f);
    EXPECT_EQ(SceneManager::activeSceneName(), "Menu");
    // Stops the test if nothing was logged, since back() on an empty list is undefined.
    ASSERT_FALSE(Log::lines().empty());
    EXPECT_NE(Log::lines().back().text.find("scenes/Broken.json"), std::string::npos);
    EXPECT_NE(World::get().find("Canvas/Under"), nullptr);
}

TEST_F(SceneFiles, PrefabsAreInstantiatedWithOverridesOnTheRootAndOnChildren) {
    ASSERT_EQ(SceneManager::loadNow("Menu"), "");
    GameObject* b = World::get().find("Canvas/FromPrefab");
    ASSERT_NE(b, nullptr);
    // The label is a child inside the prefab, so this shows an override reaching below the root.
    EXPECT_EQ(b->find("Label")->getComponent<Text>()->text, "Overridden");
    // Calls the button directly, with no pointer or layout involved, so only the bindings that
    // came with the instance are tested.
    b->getComponent<Button>()->click();
    EXPECT_EQ(only(":pong").size(), 1u);
    // A prefab made at run time gets a unique generated name.
    GameObject* canvas = World::get().find("Canvas");
    GameObject* one = SceneManager::instantiatePrefab("prefabs/probe_button.json", canvas);
    GameObject* two = SceneManager::instantiatePrefab("prefabs/probe_button.json", canvas);
    ASSERT_TRUE(one && two);
    // Both come from one file and share a parent, where equal sibling names are refused in scene
    // files.
    EXPECT_NE(one->name(), two->name());
    EXPECT_TRUE(two->activeInHierarchy());
}

// Parsed prefabs are kept between instances; a file changed in between is read again.
TEST_F(SceneFiles, APrefabFileChangedOnDiskIsInstantiatedAsItNowReads) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "mud-prefab-change";
    // Clears anything left by an earlier run that stopped before its own clean-up.
    fs::remove_all(dir);
    fs::create_directories(dir / "prefabs");
    auto write = [&](const std::string& name, const std::string& extra) {
        // extra goes in straight after the name, so it must be empty or begin with a comma. The
        // stream is a temporary that closes at the end of the statement, so the file is complete
        // before it is next read.
        std::ofstream(dir / "prefabs/sign.json") << "{\"name\": \"" << name << "\"" << extra << "}";
    };
    SceneManager::setContentDir(dir.string());
    write("Sign", "");
    GameObject* first = SceneManager::instantiatePrefab("prefabs/sign.json");
    // The new text differs in length as well as content, so the change shows even if both writes
    // carry the same file time.
    write("Board", ", \"tag\": \"Finish\"");
    GameObject* second = SceneManager::instantiatePrefab("prefabs/sign.json");
    ASSERT_TRUE(first && second);
    // The first instance keeps the name it was built with; rereading the file affects only later
    // instances.
    EXPECT_EQ(first->name(), "Sign");
    EXPECT_EQ(second->name(), "Board");
    EXPECT_EQ(second->tag(), "Finish");
    World::get().reset();
    fs::remove_all(dir);
}

TEST_F(SceneFiles, EveryFixtureSceneAndPrefabValidates) {
    auto faults = SceneManager::checkContent();
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(faults.empty()) << faults.front();
}

// A look no file defines is drawn grey without a word in play: the check names it instead.
TEST_F(SceneFiles, TheCheckNamesAMaterialThatNoFileDefines) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "mud-unknown-material";
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "prefabs");
    // Defines crate_wood only. The prefab also uses "default", which must pass although this file
    // does not list it.
    std::ofstream(dir / "materials.json")
        << R"({"materials": {"crate_wood": {"color": "#806040"}}})";
    std::ofstream(dir / "prefabs/crate.json")
        << R"({"name": "Crate", "components": [{"type": "MeshRenderer", "materials": ["default", "crate_wood", "no_such_look"]}]})";
    std::ofstream(dir / "scenes/Yard.json")
        << R"({"objects": [{"name": "Yard", "children": [{"prefab": "prefabs/crate.json"}]}]})";
    SceneManager::setContentDir(dir.string());
    const std::vector<std::string> faults = SceneManager::checkContent();
    // One bad name is reported twice: through the scene that contains the prefab, with the path
    // Yard/Crate, and for the prefab by itself. The comparison is exact, so scenes must come first
    // and the two valid materials must not be mentioned.
    const std::vector<std::string> expected = {
        "scenes/Yard.json: object 'Yard/Crate', MeshRenderer.materials: unknown material "
        "'no_such_look'",
        "prefabs/crate.json: object 'Crate', MeshRenderer.materials: unknown material "
        "'no_such_look'"};
    EXPECT_EQ(faults, expected);
    fs::remove_all(dir);
}

// "type", "enabled" and "comment" are the loader's own keys: a field by one of those names
// could never be written in a file.
TEST_F(SceneFiles, EveryComponentFieldCanBeWrittenInAFile) {
    // Goes through every registered type, so a component added later is covered without changing
    // this test.
    for (const TypeInfo* info : Registry::get().all()) {
        for (const FieldInfo& f : info->fields) {
            EXPECT_TRUE(f.name != "type" && f.name != "enabled" && f.name != "comment")
                << info->name << "." << f.name;
        }
    }
    std::string error;
    // The light's type member is written as "lightType" in the file, because "type" already names
    // the component.
    auto scene = SceneLoader::buildSceneFromText(
        "T",
        R"({"objects": [{"name": "Lamp", "components": [{"type": "Light", "lightType": "Spot", "spotAngle": 50}]}]})",
        "T.json", error);
    ASSERT_NE(scene, nullptr) << error;
    const Light* lamp = scene->find("Lamp")->getComponent<Light>();
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->type, Light::Type::Spot);
    EXPECT_EQ(lamp->spotAngle, 50.0f);
    // This scene was never handed to the world, so it is given back to the loader here. The lamp
    // pointer must not be used after this.
    SceneLoader::discard(std::move(scene));
}

TEST(Euler, ReadBackIsInZeroTo360AndComposesZThenXThenY) {
    struct Case {
        Vec3 in, out;
    };
    // A rotation does not remember full turns or signs, so angles come back reduced to one turn:
    // -90 reads as 270, 725 as 725 - 720 = 5, and -20 as 340.
    const Case cases[] = {
        {{-10, 0, 0}, {350, 0, 0}},  // a small upward pitch reads as about 350
        {{30, 45, 60}, {30, 45, 60}}, {{0, -90, 0}, {0, 270, 0}},
        {{0, 725, 0}, {0, 5, 0}},     {{-20, -30, -40}, {340, 330, 320}},
    };
    for (const Case& c : cases) {
        Vec3 e = Quat::euler(c.in).eulerAngles();
        EXPECT_NEAR(e.x, c.out.x, 1e-3) << c.in.x;
        EXPECT_NEAR(e.y, c.out.y, 1e-3) << c.in.y;
        EXPECT_NEAR(e.z, c.out.z, 1e-3) << c.in.z;
    }
    // z first, then x, then y about the world axes.
    Quat q = Quat::euler(30, 45, 60);
    // A product applies its rightmost factor first, so this reads as 60 about z, then 30 about x,
    // then 45 about y.
    Quat composed = Quat::angleAxis(45, {0, 1, 0}) * Quat::angleAxis(30, {1, 0, 0}) *
                    Quat::angleAxis(60, {0, 0, 1});
    // Three different non-zero components, so that a mistake about any one axis changes the
    // result.
    Vec3 v{0.3f, -0.2f, 1.0f};
    Vec3 a = q * v, b = composed * v;
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
    // Heading 90 turns forward (+z) to the right (+x); a positive pitch looks down.
    Vec3 f = Quat::euler(0, 90, 0) * Vec3::forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_LT((Quat::euler(10, 0, 0) * Vec3::forward()).y, 0);
}

TEST(TransformTest, LookAtPointsForwardAtTheTargetAndChildrenFollowTheirParent) {
    // These tests do not use the fixture, so they must reset the engine themselves.
    resetEngine();
    GameObject* p = World::get().createObject("P");
    GameObject* c = World::get().createObject("C", p);
    c->transform().setLocalPosition({0, 0, 2});
    p->transform().setPosition({1, 0, 0});
    p->transform().setEulerAngles({0, 90, 0});
    // Heading 90 turns the child's offset (0, 0, 2) into (2, 0, 0). Added to the parent at (1, 0,
    // 0), that gives (3, 0, 0).
    Vec3 w = c->transform().position();
    EXPECT_NEAR(w.x, 3, 1e-5);
    EXPECT_NEAR(w.z, 0, 1e-5);
    // The target lies straight along +z from the parent at (1, 0, 0), so the heading returns to 0
    // and the child's world position becomes (1, 0, 2).
    p->transform().lookAt({1, 0, 10});
    Vec3 fwd = p->transform().forward();
    EXPECT_NEAR(fwd.z, 1, 1e-5);
    c->setParent(nullptr);
    EXPECT_NEAR(c->transform().position().z, 2, 1e-5);  // keeps its world position
}

// World values are kept between writes; every write to an object or an ancestor, and a new
// parent, gives the values the chain of local ones composes to.
TEST(TransformTest, WorldValuesFollowEveryWriteToTheObjectOrAnAncestor) {
    resetEngine();
    // Works the world values out from local ones by climbing to the root on every call. It keeps
    // nothing between calls, so it cannot share a stale value with the transforms being tested.
    struct Composed {
        static Quat rotation(const Transform& t) {
            const Transform* p = t.parent();
            return p ? rotation(*p) * t.localRotation() : t.localRotation();
        }
        static Vec3 lossyScale(const Transform& t) {
            const Transform* p = t.parent();
            // Scales are multiplied component by component and rotation plays no part, which is
            // why the result is not always the exact world scale.
            return p ? scale(lossyScale(*p), t.localScale()) : t.localScale();
        }
        static Vec3 position(const Transform& t) {
            const Transform* p = t.parent();
            if (!p) return t.localPosition();
            // The local offset is scaled by the parent first, then turned, then moved. Another
            // order would give a different place once a parent has both a rotation and an uneven
            // scale.
            return position(*p) + rotation(*p) * scale(lossyScale(*p), t.localPosition());
        }
    };
    GameObject* root = World::get().createObject("Root");
    GameObject* mid = World::get().createObject("Mid", root);
    GameObject* leaf = World::get().createObject("Leaf", mid);
    GameObject* other = World::get().createObject("Other");
    other->transform().setPosition({-4, 1, 9});
    leaf->transform().setLocalPosition({0.5f, 1, 2});
    // Writes add up from case to case; each one starts from the hierarchy the last one left.
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"nothing written", [] {}},
        {"the root moved",
         [&] {
             root->transform().setPosition({3, 0, -1});
         }},
        {"the middle turned",
         [&] {
             mid->transform().setEulerAngles({10, 70, 0});
         }},
        {"the root scaled",
         [&] {
             // An uneven scale, applied while the middle object is already turned, so a wrong
             // order of scaling and turning shows in the leaf's position.
             root->transform().setLocalScale({2, 1, 0.5f});
         }},
        {"the leaf moved itself",
         [&] {
             leaf->transform().translate({0, 0, 1});
         }},
        {"the middle looked away",
         [&] {
             mid->transform().lookAt({-20, 3, 5});
         }},
        {"the leaf under another parent", [&] { leaf->setParent(other, false); }},
        {"the new parent moved",
         [&] {
             // Counts as a write to an ancestor only because the case before moved the leaf under
             // Other.
             other->transform().setPosition({1, 2, 3});
         }},
    };
    for (const Case& c : cases) {
        // The values before the write are kept.
        (void)leaf->transform().position();
        (void)leaf->transform().localToWorld();
        c.write();
        const Transform& t = leaf->transform();
        // Compared exactly and not within a tolerance, so the kept values must come from the same
        // arithmetic in the same order as the reference.
        EXPECT_EQ(t.position(), Composed::position(t)) << c.what;
        EXPECT_EQ(t.rotation(), Composed::rotation(t)) << c.what;
        EXPECT_EQ(t.lossyScale(), Composed::lossyScale(t)) << c.what;
        const Mat4 m =
            Mat4::trs(Composed::position(t), Composed::rotation(t), Composed::lossyScale(t));
        const Mat4 cached = t.localToWorld();
        // Compares the matrix element by element, because it could be stale even when position,
        // rotation and scale are right.
        EXPECT_TRUE(std::equal(std::begin(m.m), std::end(m.m), std::begin(cached.m))) << c.what;
    }
}

TEST_F(SceneFiles, AClickFindsTheTopMostInteractableButtonUnderThePoint) {
    ASSERT_EQ(SceneManager::loadNow("Menu"), "");
    World& w = World::get();
    w.frame(1 / 60.f);
    auto* target = w.find("Target")->getComponent<Probe>();
    // A click is two pointer events at the same point, with a frame after each so that the first
    // has been handled before the second arrives.
    auto click = [&](Vec2 p) {
        Input::pointerEvent(p, 0);
        w.frame(1 / 60.f);
        Input::pointerEvent(p, 1);
        w.frame(1 / 60.f);
    };
    click({640 + 80, 360});  // both overlap here; Over is drawn last
    // The buttons leave different traces: Over adds 5 to Target's count and Under records a ping.
    // A count of 5 and no ping means that Over alone was clicked.
    EXPECT_EQ(target->count, 5);
    EXPECT_TRUE(only(":ping").empty());
    click({640 - 80, 360});  // only Under is here
    EXPECT_EQ(only(":ping").size(), 1u);
    // A non-interactable button on top swallows the click.
    w.find("Canvas/Over")->getComponent<Button>()->interactable = false;
    click({640 + 80, 360});
    EXPECT_EQ(target->count, 5);
    // Still the single ping from the earlier click, so the press did not fall through to Under.
    EXPECT_EQ(only(":ping").size(), 1u);
}

TEST_F(SceneFiles, SettingASliderFromCodeNotifiesItsBindingsWithTheValue) {
    GameObject* t = World::get().createObject("T");
    auto& probe = t->addComponent<Probe>();
    GameObject* s = World::get().createObject("S");
    auto& slider = s->addComponent<Slider>();
    slider.maxValue = 10;
    // The binding carries no argument of its own, so the slider's value is what add receives.
    slider.onValueChanged.push_back(Binding{Ref<GameObject>(t), "Probe", "add", {}});
    slider.setValue(4);
    slider.setValue(4);   // no change, no call
    slider.setValue(25);  // clamped to 10
    // Two calls arrive, 4 and then the clamped 10, making 14. A repeated notification would give
    // 18, and an unclamped value 29.
    EXPECT_EQ(probe.count, 14);
    EXPECT_EQ(slider.value(), 10);
}

}  // namespace
}  // namespace mud::test
