#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vec.h"
#include "engine/render/gl_program.h"
#include "engine/render/instance_data.h"
#include "engine/render/mesh_cache.h"
#include "engine/render/pattern_textures.h"
#include "engine/render/render_system.h"

namespace mud {

class Camera;
class ParticleSystem;
class Renderer;
struct Skybox;

// The 3D pass: from the main camera, every active renderer that survives frustum culling,
// grouped by material and mesh into instanced draws; then the sky, see-through surfaces and
// camera-facing quads (lamp halos, lines, particles).
class SceneRenderer {
public:
    bool init();
    // Draws into the bound framebuffer of the given size.
    void draw(int width, int height, RenderStats& stats);
    void sceneUnloading();

private:
    struct DrawItem {
        uint64_t key;
        float depth;
        uint32_t instance;
        uint32_t mesh;
        uint32_t part;
        uint32_t material;
    };
    struct Run {
        uint32_t begin, end;  // items of one instanced draw
        float order;
    };
    struct LightSlot {
        float pos[4], color[4], dir[4];
    };
    struct BillboardVertex {
        float x, y, z, u, v, r, g, b, a;
    };
    struct Frame {
        Mat4 view, proj, viewProj;
        Vec3 camPos, camRight, camUp, camForward;
        float planes[6][4];
        Vec3 sunDir;
        Color sunColor, ambient, envTint, fog;
        float night = 0;
        bool sunFromCycle = false;
    };

    void resolve(Renderer& r);
    void setupFrame(Camera& cam, int width, int height, const Skybox& sky);
    void collect();
    void collectLights();
    bool visible(Vec3 centre, float radius) const;
    void drawItems(std::vector<DrawItem>& items, bool transparent, RenderStats& stats);
    void applyMaterial(int id);
    void drawSky(const Skybox& sky, const Camera& cam, float width, float height);
    void addParticles(const ParticleSystem& ps);
    void quad(Vec3 c, Vec3 right, Vec3 up, Color col, bool soft, std::vector<BillboardVertex>& out);
    void drawBillboards(std::vector<BillboardVertex>& verts, bool additive, RenderStats& stats);

    GlProgram mesh_, sky_, billboard_;
    struct {
        int viewProj, camPos, sunDir, sunColor, ambient, envTint, night, lightCount, lightPos,
            lightColor, lightDir, color, patternColor, emission, pattern, patternScale, flags,
            reflectivity, fog, patterns;
    } mu_{};
    struct {
        int right, up, forward, zenith, horizon, ground, toSun, sunColor, look, fog;
    } su_{};
    struct {
        int viewProj, camPos, fog;
    } bu_{};
    MeshCache meshes_;
    PatternTextures patterns_;
    unsigned instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;
    unsigned emptyVao_ = 0;
    unsigned billboardVao_ = 0, billboardVbo_ = 0;
    size_t billboardCapacity_ = 0;

    Frame f_;
    std::vector<InstanceData> instances_;
    std::vector<InstanceData> sorted_;
    std::vector<DrawItem> opaque_, transparent_;
    std::vector<Run> runs_;
    std::vector<LightSlot> lights_;
    int lightCount_ = 0;
    std::vector<BillboardVertex> alphaQuads_, glowQuads_;
    std::vector<std::string> reportedMeshes_;
    int objectsDrawn_ = 0, objectsCulled_ = 0;
};

}  // namespace mud
