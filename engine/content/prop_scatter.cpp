/*
 * Places props by drawing random candidates in a rectangle and dropping those that break a rule.
 * awake() gathers the keep-out positions, then tests each candidate against the terrain, the
 * copies already placed and the keep-out objects before it creates anything. The rectangle follows
 * the world axes whatever the object's rotation. Without a terrain, copies take this object's
 * height and the clearance and ground limits are not applied.
 */
#include "engine/content/prop_scatter.h"

#include <cmath>
#include <cstdint>

#include "engine/content/ground_snap.h"
#include "engine/content/terrain_generator.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"

namespace mud {
namespace {

// A small deterministic generator: the same seed places the same props on every machine.
class Random {
public:
    // The shifts in next() can never leave a state of zero; adding 1 makes seed 0 start from 1
    // instead.
    explicit Random(int seed) : state_(static_cast<uint64_t>(seed) * 0x9E3779B97F4A7C15ull + 1) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        // Takes the top 24 bits, which a float holds exactly, so the result reaches 0 but stays
        // below 1.
        return static_cast<float>((state_ >> 40) & 0xffffff) / static_cast<float>(0x1000000);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }

private:
    uint64_t state_;
};

constexpr int kTriesPerProp = 30;
// Copies one scatter may place: each is a prefab instance.
constexpr int kMaxCount = 5000;

}  // namespace

void PropScatter::describe(Schema<PropScatter>& s) {
    s.field("prefab", &PropScatter::prefab);
    s.field("count", &PropScatter::count, 0, kMaxCount);
    s.field("seed", &PropScatter::seed);
    s.field("size", &PropScatter::size);
    s.field("spacing", &PropScatter::spacing);
    s.field("clearance", &PropScatter::clearance);
    s.field("within", &PropScatter::within);
    s.field("minScale", &PropScatter::minScale);
    s.field("maxScale", &PropScatter::maxScale);
    s.field("randomYaw", &PropScatter::randomYaw);
    s.field("minGround", &PropScatter::minGround);
    s.field("maxGround", &PropScatter::maxGround);
    s.field("keepOut", &PropScatter::keepOut);
    s.field("keepOutRadius", &PropScatter::keepOutRadius);
    s.field("terrain", &PropScatter::terrain);
}

void PropScatter::awake() {
    if (prefab.empty()) {
        Log::error(gameObject().path() + ": PropScatter.prefab is not set");
        return;
    }
    TerrainGenerator* ground = GroundSnap::resolve(terrain);
    const Vec3 centre = transform().position();
    std::vector<Vec3> keepOutAt;
    for (const auto& k : keepOut) {
        if (k) keepOutAt.push_back(k->transform().position());
    }
    Random rng(seed);
    std::vector<Vec3> placed;
    const float spacing2 = spacing * spacing, keep2 = keepOutRadius * keepOutRadius;
    auto flat2 = [](Vec3 a, Vec3 b) {
        return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z);
    };
    // Bounds the work when the rules leave too little room: a count of 20 stops after 600 tries,
    // with however many copies have found a place.
    for (int tries = 0; tries < count * kTriesPerProp && static_cast<int>(placed.size()) < count;
         ++tries) {
        Vec3 p{centre.x + rng.range(-0.5f, 0.5f) * size.x, centre.y,
               centre.z + rng.range(-0.5f, 0.5f) * size.z};
        // Scale and yaw are drawn before any test can reject the candidate, so each try uses up
        // the same number of draws and changing a limit does not shift later candidates.
        float scale = rng.range(minScale, maxScale);
        float yaw = randomYaw ? rng.range(0, 360) : 0;
        if (ground) {
            const float clear = ground->clearanceAt(p);
            // Clearance is measured from a path's edge and is huge where no path is near, so a
            // positive within rejects open country.
            if (!ground->contains(p) || clear < clearance || (within > 0 && clear > within)) continue;
            p.y = ground->heightAt(p);
            if (p.y < minGround || p.y > maxGround) continue;
        }
        bool free = true;
        for (Vec3 q : placed) free = free && flat2(p, q) >= spacing2;
        for (Vec3 q : keepOutAt) free = free && flat2(p, q) >= keep2;
        if (!free) continue;
        GameObject* copy = SceneManager::instantiatePrefab(prefab, &gameObject());
        if (!copy) return;  // the loader has logged why
        char name[16];
        std::snprintf(name, sizeof name, "_%03zu", placed.size());
        copy->setName(copy->name() + name);
        copy->transform().setPosition(p);
        copy->transform().setRotation(Quat::euler(0, yaw, 0));
        copy->transform().setLocalScale(copy->transform().localScale() * scale);
        placed.push_back(p);
    }
}

}  // namespace mud
