#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/vec.h"
#include "engine/render/drawable_grid.h"
#include "engine/render/flat_batch.h"
#include "engine/render/gl_program.h"
#include "engine/render/instance_data.h"
#include "engine/render/mesh_cache.h"
#include "engine/render/occlusion.h"
#include "engine/render/pattern_textures.h"
#include "engine/render/render_system.h"
#include "engine/render/shaders.h"

namespace mud {

class Camera;
class Component;
class ParticleSystem;
class Renderer;
struct Material;
struct RendererCache;
struct Skybox;
struct TypeInfo;

// The 3D pass: from the main camera, the sky dome, then every active renderer that is in
// view, not wholly behind a big solid box and not a speck, grouped by program variant, mesh and
// lamps into instanced draws; then the sun, moon and stars, see-through surfaces and
// camera-facing quads (lamp halos, lines, particles). Its parts are split across files by
// seam: scene_renderer.cpp's opening comment lists them.
class SceneRenderer {
public:
    bool init();
    // The frame's work on the processor alone: the camera, the lights and what is visible. It
    // touches no framebuffer, so it can run while the last frame is still being drawn.
    void prepare(int width, int height);
    // Draws into the bound framebuffer of the given size (prepared first, when it was not).
    void draw(int width, int height, RenderStats& stats);
    void sceneUnloading();
    // The texture the quads' program samples from u = 4 on: the 2D layer's font atlas (a
    // white texel until there is one).
    void setAtlas(unsigned texture) { atlas_ = texture; }
    // The 2D layer over the frame, through the quads' program in their state.
    void drawFlat(const FlatBatch& batch, int width, int height);

private:
    struct DrawItem {
        uint64_t key;
        float depth;
        Vec3 centre;
        float radius;
        Vec3 extent;  // half sizes of the world box around it
        uint32_t instance;
        uint32_t mesh;
        uint32_t part;
        uint32_t material;
        uint32_t lights = 0;  // bit l: the frame's lamp l reaches this item
    };
    struct Run {
        uint32_t begin, end;  // items of one instanced draw
        float order;
    };
    struct LightSlot {
        float pos[4], color[4], dir[4];
    };
    enum class Shape { Solid, Soft, Disc };
    struct Star {
        Vec3 dir;
        float brightness;
    };
    static constexpr size_t kStarCount = 450;
    using BillboardVertex = QuadVertex;
    struct Frame {
        Mat4 view, proj, viewProj;
        Vec3 camPos, camRight, camUp, camForward;
        float planes[6][4];
        Vec3 sunDir;
        Color sunColor, ambient, envTint, fog;
        float night = 0;
        float pixelsAtUnitDepth = 0;  // a world unit's size on screen at depth 1
        float nearDepth = 0.3f;
        bool sunFromCycle = false;
    };

    enum class Role : uint8_t { None, Renderer, Light, Particles, Line };
    Role roleOf(Component& c);
    struct Drawable {
        Component* component;
        Role role;
    };
    // Every component the frame may draw, in creation order (the live list's), taken again
    // only when components come or go: most of a town's components are neither.
    void refreshDrawables();
    // Out of view or deep in the fog by a sphere around all of a renderer's pieces.
    bool culledWhole(Vec3 centre, float radius) const;
    void resolve(Renderer& r);
    void resolveMaterials(const Renderer& r);
    void addMesh(const Renderer& r, const RendererCache& c, int mesh, const Mat4& model,
                 Vec3 patternOffset = {});
    void addBox(const Renderer& r, const RendererCache& c, const Mat4& model);
    void addGround(const Renderer& r, const RendererCache& c, const Mat4& model);
    void setupFrame(Camera& cam, int width, int height, const Skybox& sky);
    void collect();
    void cullHidden();
    bool visible(Vec3 centre, float radius) const;
    void drawItems(std::vector<DrawItem>& items, bool transparent, RenderStats& stats);
    static void materialInto(InstanceData& inst, const Material& m, Color tint);
    void buildSkyDome();
    void drawSkyDome(const Skybox& sky, RenderStats& stats);
    // The sun, the moon and the stars, over the scene.
    Vec3 moonDirection() const;
    void drawSky(const Skybox& sky, const Camera& cam, RenderStats& stats);
    void addParticles(const ParticleSystem& ps);
    void quad(Vec3 c, Vec3 right, Vec3 up, Color col, Shape shape,
              std::vector<BillboardVertex>& out);
    struct QuadUniforms {
        int viewProj, camPos, fog, cover, atlas;
    };
    void drawBillboards(std::vector<BillboardVertex>& verts, bool additive, bool fogged,
                        RenderStats& stats);
    void drawQuads(const GlProgram& program, const QuadUniforms& u,
                   std::vector<BillboardVertex>& verts, bool additive, bool fogged,
                   RenderStats& stats);

    struct MeshUniforms {
        int viewProj, camPos, sunDir, sunColor, skyLight, envLight, night, lightPos, lightColor,
            lightDir, fog, patterns;
    };
    struct MeshProgram {
        GlProgram program;
        MeshUniforms u{};
        int lights = 0;
        bool built = false;
        bool drawnIn[2] = {};    // the opaque and the see-through pass, each its own compile
        unsigned frame = 0;      // the frame its frame uniforms were last set for
        unsigned lampFrame = 0;  // the frame and light mask its lamp uniforms were set for
        uint32_t lampMask = 0;
    };
    static constexpr int kVariants = int(std::size(shaders::kLightVariants));
    // The frame's lamps, then the merged lamps of close pairs: one bit each in a light mask.
    static constexpr int kLightSlots = 32;
    // pattern: 0 none, 1 projected per pixel, 2 projected per vertex (boxes)
    bool buildProgram(MeshProgram& p, int lights, int pattern, bool reflect);
    bool buildProgram(MeshProgram& p, int lights, int pattern, bool reflect,
                      bool constantsAsInputs);
    static bool constantsAsInputs();
    void setFrameUniforms(const MeshProgram& p);
    // The program for a run: the smallest light count that fits, built on first use.
    MeshProgram& programFor(int lights, const Material& m, bool axisFaces);
    // What the frame's unlit items need: a pattern, a reflection.
    void noteUnlitVariants();
    uint32_t lightMask(const DrawItem& item) const;
    // Pairs of the frame's lamps close together for their reach, each with a slot (after the
    // frame's lamps) holding the one lamp that lights as both do.
    void mergeCloseLamps();
    uint32_t eachLampOnce(uint32_t mask) const;
    // A lit per-scene mesh that has pieces goes in as its pieces in view.
    void splitLitMeshes(std::vector<DrawItem>& items);
    void shareLightSets(std::vector<DrawItem>& items) const;
    // The lamps of a light mask, into runLights_.
    void lightsFor(uint32_t mask);
    void warmNextVariant();
    void prewarmScene();
    bool compileWanted(int top, double budgetMs);
    // Builds the programs with or without the spot lamps' cone term.
    void useCones(bool on);
    void dropProgram(MeshProgram& p);
    void compileFor(MeshProgram& p, int pass);

    MeshProgram meshPrograms_[kVariants][3][2];  // [lights][pattern][reflect]
    // Until the first scene change every variant is a compile before the first frame, so
    // the frame's unlit runs share one variant with all they need, where it draws the same.
    bool startupScene_ = true;
    // Whether the programs shade cones: only a scene with spot lamps pays for them on every pixel.
    bool cones_ = false;
    bool constantsAsInputs_ = false;  // the frame's constants handed on by the vertex program
    bool prewarm_ = false;            // the next frame is a new scene's first
    bool prepared_ = false;           // prepare ran for the frame draw is about to draw
    Camera* camera_ = nullptr;        // the prepared frame's camera, when there is one
    bool wanted_[2][3][2] = {};       // [pass][pattern][reflect] the scene's renderers can draw
    int wantedTop_ = 0;               // and the most lamps they may need, as a variant
    bool unlitPattern_ = false, unlitReflect_ = false;  // of the frame being drawn
    int pass_ = 0;                                      // 0 opaque, 1 see-through
    int newVariants_ = 0;                               // this frame's
    int warmMesh_ = -1;
    unsigned warmVbo_ = 0;  // one instance of zeros
    unsigned frame_ = 0;
    const MeshUniforms* mu_ = nullptr;  // of the program in use
    GlProgram billboard_;
    QuadUniforms bu_{};
    GlProgram skyDomeProgram_;  // the quads' vertices in one solid colour
    QuadUniforms su_{};
    unsigned atlas_ = 0, whiteTexel_ = 0;
    void bindAtlas();
    void uploadQuads(const BillboardVertex* verts, size_t count);
    MeshCache meshes_;
    PatternTextures patterns_;
    unsigned instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;
    std::vector<Vec3> skyDirs_;
    std::vector<uint32_t> skyIndices_;
    std::vector<Color> skyColors_;
    std::vector<BillboardVertex> skyDome_;
    std::vector<Star> stars_;
    std::vector<BillboardVertex> skyGlow_, skyCover_;
    unsigned billboardVao_ = 0, billboardVbo_ = 0;
    size_t billboardCapacity_ = 0;

    Frame f_;
    std::vector<InstanceData> instances_;
    std::vector<InstanceData> sorted_;
    std::vector<DrawItem> opaque_, transparent_;
    struct Occluder {
        float depth;
        uint32_t instance;
        int mesh;
    };
    std::vector<Occluder> occluders_;
    std::vector<char> shownScratch_;
    std::unordered_map<const TypeInfo*, Role> roles_;
    std::vector<Drawable> drawables_;
    unsigned long drawablesAt_ = ~0ul;  // the World's component set they were taken from
    DrawableGrid grid_;                 // which of them a frame visits
    // The box around the spheres the renderer being collected was culled by, piece by piece.
    Vec3 reachMin_, reachMax_;
    int reachPieces_ = 0;
    OcclusionBuffer occlusion_;
    std::vector<Run> runs_;
    std::vector<LightSlot> lights_;
    int lightCount_ = 0;
    struct LampPair {
        int a, b, merged;  // slots
    };
    std::vector<LampPair> lampPairs_;
    std::vector<int> runLights_;
    std::vector<BillboardVertex> alphaQuads_, glowQuads_;
    std::vector<std::string> reportedMeshes_;
    int objectsDrawn_ = 0, objectsCulled_ = 0;
    float fogReach_ = 1e30f;  // metres beyond which the fog hides a surface
};

}  // namespace mud
