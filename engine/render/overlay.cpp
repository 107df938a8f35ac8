/*
 * Collects a frame's 2D drawing in ImGui draw lists and turns them into flat triangles for the
 * renderer. init creates the context and starts baking the font atlas on a worker; the first
 * beginFrame waits for that bake and uploads the atlas before opening a frame, and endFrame
 * converts the lists and closes it. The free drawing functions reach the open frame and the fonts
 * through file-level variables, so they get a draw list only between beginFrame and endFrame.
 */
#include "engine/render/overlay.h"

#include <imgui.h>

#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/worker.h"
#include "engine/render/gl_api.h"
#include "engine/render/overlay_draw.h"

namespace mud {
namespace {

constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Baked sizes; text picks the smallest at least as large as asked, so it is only scaled down.
constexpr float kBakedSizes[] = {16, 28, 48, 88};
constexpr int kSizeCount = sizeof(kBakedSizes) / sizeof(kBakedSizes[0]);
constexpr float kLargeText = 40;  // baked without oversampling from here up

// Indexed by bold, then baked size. The atlas owns the fonts; slots stay null when the DejaVu
// files are missing.
ImFont* gFonts[2][kSizeCount] = {};
// Set by beginFrame, cleared by endFrame and by the destructor of the overlay it points to.
Overlay* gActive = nullptr;
bool gWidgetLayer = false;

}  // namespace

// Takes the first baked size of at least 95% of the request, so 29 (27.55) still uses the 28 font,
// slightly enlarged, while 30 (28.5) moves on to 48.
ImFont* overlayFont(float size, bool bold) {
    ImFont* const* set = gFonts[bold ? 1 : 0];
    for (int i = 0; i < kSizeCount; ++i) {
        if (kBakedSizes[i] >= size * 0.95f && set[i]) return set[i];
    }
    // Requests too big for the table stretch the 88 font; with no DejaVu fonts loaded, ImGui's
    // current font serves.
    return set[kSizeCount - 1] ? set[kSizeCount - 1] : ImGui::GetFont();
}

// Widgets go to the background list so that whatever other systems draw through draw2d (ads,
// fades) and onGUI labels land on top of them whatever order the systems run in.
ImDrawList* overlayList() {
    if (!gActive) return nullptr;
    return gWidgetLayer ? ImGui::GetBackgroundDrawList() : ImGui::GetForegroundDrawList();
}

void setWidgetLayer(bool on) {
    gWidgetLayer = on;
}

// Packs the colour into 8 bits a channel, clamped to 0..1; endFrame unpacks it with the matching
// IM_COL32 shifts.
ImU32 overlayColor(Color c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

Overlay::~Overlay() {
    if (gActive == this) gActive = nullptr;
    if (!ready_) return;
    // The worker may still be writing into the atlas, which DestroyContext frees.
    waitForFonts();
    if (atlas_) glDeleteTextures(1, &atlas_);
    ImGui::DestroyContext();
    // The fonts died with the context, so overlayFont must not find them again.
    for (auto& set : gFonts) {
        for (auto& f : set) f = nullptr;
    }
}

bool Overlay::init() {
    if (ready_) return true;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    bool haveFonts = std::filesystem::exists(kRegularFont) && std::filesystem::exists(kBoldFont);
    if (!haveFonts) {
        Log::error(
            "render: DejaVu Sans not found under /usr/share/fonts/truetype/dejavu "
            "(install fonts-dejavu-core); text uses the built-in font");
        io.Fonts->AddFontDefault();
    } else {
        ImFontConfig cfg;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = false;
        // Inclusive pairs ended by 0: Latin-1, the dashes to the ellipsis, and the euro sign.
        // Static because ImGui keeps only the pointer and reads it during the bake, after init may
        // have returned.
        static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2013, 0x2026, 0x20AC, 0x20AC, 0};
        for (int b = 0; b < 2; ++b) {
            for (int i = 0; i < kSizeCount; ++i) {
                // Sub-pixel oversampling only helps small text; on the large sizes it doubled
                // an atlas that took a tenth of a second to bake at start.
                cfg.OversampleH = kBakedSizes[i] < kLargeText ? 2 : 1;
                gFonts[b][i] = io.Fonts->AddFontFromFileTTF(b ? kBoldFont : kRegularFont,
                                                            kBakedSizes[i], &cfg, kRanges);
            }
        }
    }
    io.BackendRendererName = "mudlark";
    // Lets ImGui keep 16-bit indices in lists of more than 65536 vertices by giving commands a
    // VtxOffset, which endFrame adds to each index.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // Nothing else touches the ImGui context until the first frame, which waits for this.
    fontsBaked_ = std::async(workerLaunch(), [fonts = io.Fonts] {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Called for its side effect of building the atlas; uploadAtlas asks again and gets the
        // finished pixels.
        fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    });
    ready_ = true;
    return true;
}

// get() leaves the future invalid, so only the first call can block and later ones return at once.
// The future is mutable so that the const measure can wait too.
void Overlay::waitForFonts() const {
    if (fontsBaked_.valid()) fontsBaked_.get();
}

void Overlay::beginFrame(int width, int height, float deltaTime) {
    if (!ready_) return;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width > 0 ? width : 1),
                            static_cast<float>(height > 0 ? height : 1));
    io.DeltaTime = deltaTime > 0 ? deltaTime : 1.0f / 60.0f;
    // NewFrame needs a built atlas, so the wait and the upload come before it.
    waitForFonts();
    if (!atlas_) uploadAtlas();
    ImGui::NewFrame();
    frameOpen_ = true;
    gActive = this;
}

void Overlay::uploadAtlas() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // RGBA rows are a multiple of four bytes whatever the width, so this alignment adds no
    // padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    setAtlasSampling();
    glBindTexture(GL_TEXTURE_2D, 0);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(atlas_)));
    // The atlas's pixels live on in the texture; the copies in memory are megabytes.
    io.Fonts->ClearTexData();
}

// ImGui's indexed lists become plain triangles, u moved to the quads' atlas range.
void Overlay::endFrame(FlatBatch& out) {
    // Cleared before the early return, so a call without an open frame yields an empty batch and
    // not the last frame's triangles.
    out.clear();
    if (!frameOpen_) return;
    ImGui::Render();
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data && l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        const ImDrawVert* verts = list->VtxBuffer.Data;
        const ImDrawIdx* idx = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // A callback command carries no triangles to copy.
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            const ImVec4& c = cmd.ClipRect;
            if (c.z <= c.x || c.w <= c.y) continue;
            // Indices are expanded, so a draw owns ElemCount consecutive vertices: after one quad
            // (6 indices) the next draw starts at vertex 6.
            FlatBatch::Draw d{{c.x, c.y, c.z, c.w}, uint32_t(out.vertices.size()), cmd.ElemCount};
            for (unsigned e = 0; e < cmd.ElemCount; ++e) {
                const ImDrawVert& v = verts[cmd.VtxOffset + idx[cmd.IdxOffset + e]];
                const ImU32 k = v.col;
                out.vertices.push_back({v.pos.x, v.pos.y, 0, v.uv.x + 4, v.uv.y,
                                        float((k >> IM_COL32_R_SHIFT) & 0xFF) / 255.0f,
                                        float((k >> IM_COL32_G_SHIFT) & 0xFF) / 255.0f,
                                        float((k >> IM_COL32_B_SHIFT) & 0xFF) / 255.0f,
                                        float((k >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f});
            }
            out.draws.push_back(d);
        }
    }
    frameOpen_ = false;
    // From here overlayList returns nullptr until the next beginFrame.
    gActive = nullptr;
}

Overlay* Overlay::active() {
    return gActive;
}

// Measures without wrapping. It needs init but no open frame, and may block until the fonts are
// baked.
Vec2 Overlay::measure(std::string_view text, float size, bool bold) const {
    if (!ready_ || text.empty()) return {};
    waitForFonts();
    ImVec2 s = overlayFont(size, bold)
                   ->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    return {s.x, s.y};
}

// Works in two passes: the text is first broken into measured lines, since the block's height must
// be known to centre it, then each line is placed and drawn.
void Overlay::textBlock(const Rect& r, std::string_view text, float size, Color c, Align align,
                        bool bold, bool top, Color outline) {
    ImDrawList* dl = overlayList();
    if (!dl || text.empty() || size <= 0 || c.a <= 0) return;
    ImFont* font = overlayFont(size, bold);
    const char* end = text.data() + text.size();
    const float wrap = r.w > 0 ? r.w : FLT_MAX;
    // A line as a range of the caller's text, with its width in pixels.
    struct Line {
        const char* b;
        const char* e;
        float w;
    };
    // Break into lines the way ImGui wraps, so each line can be aligned on its own.
    static std::vector<Line> lines;
    // Static to keep its capacity between calls; the pointers inside are good only during this
    // one.
    lines.clear();
    // Word wrapping takes a scale relative to the baked size: 30 drawn with the 48 font gives
    // 0.625.
    const float scale = size / font->FontSize;
    for (const char* s = text.data(); s < end;) {
        const char* nl = s;
        while (nl < end && *nl != '\n') ++nl;
        const char* p = s;
        // Runs once even when the line is empty, so "a\n\nb" keeps its blank line and gives three
        // lines.
        do {
            const char* brk = font->CalcWordWrapPositionA(scale, p, nl, wrap);
            // When not even one character fits, moves on by a byte anyway; otherwise the loop
            // would never end.
            if (brk <= p) brk = p + 1 <= nl ? p + 1 : nl;
            // Trailing blanks would count in the width and push centred or right-aligned lines to
            // the left.
            const char* e = brk;
            while (e > p && (e[-1] == ' ' || e[-1] == '\t')) --e;
            float w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, p, e).x;
            lines.push_back({p, e, w});
            p = brk;
            while (p < nl && *p == ' ') ++p;
        } while (p < nl);
        s = nl < end ? nl + 1 : end;
        // A final newline adds an empty last line, which the outer loop would not reach.
        if (nl < end && s == end) lines.push_back({end, end, 0});
    }
    // At size 20 the lines are 23 apart, so three take 69 and start 15.5 below the top of a
    // rectangle 100 high.
    const float lineH = size * 1.15f;
    const float blockH = lineH * static_cast<float>(lines.size());
    // A centred block taller than the rectangle starts above it and is clipped equally at both
    // ends.
    float y = top ? r.y : r.y + (r.h - blockH) * 0.5f;
    dl->PushClipRect(ImVec2(r.x - 2, r.y - 2), ImVec2(r.x + r.w + 2, r.y + r.h + 2), true);
    const ImU32 col = overlayColor(c);
    // Multiplied by the text's alpha so that the ring fades out with the glyphs.
    const ImU32 ring = overlayColor({outline.r, outline.g, outline.b, outline.a * c.a});
    // Grows with the text but stays at least a pixel: 1 at size 10, 1.4 at size 20.
    const float o = std::max(size * 0.07f, 1.0f);
    const ImVec2 around[] = {{-o, 0}, {o, 0}, {0, -o}, {0, o}, {-o, -o}, {o, -o}, {-o, o}, {o, o}};
    for (const Line& l : lines) {
        float x = r.x;
        if (align == Align::Center) x = r.x + (r.w - l.w) * 0.5f;
        if (align == Align::Right) x = r.x + r.w - l.w;
        // Top-aligned text starts at the top edge; centred blocks share the leading evenly.
        const float lead = top ? 0.0f : (lineH - size) * 0.5f;
        // The ring is eight shifted copies, drawn first so that the text covers their middle.
        if (outline.a > 0) {
            for (ImVec2 d : around)
                dl->AddText(font, size, ImVec2(x + d.x, y + lead + d.y), ring, l.b, l.e);
        }
        dl->AddText(font, size, ImVec2(x, y + lead), col, l.b, l.e);
        y += lineH;
    }
    dl->PopClipRect();
}

}  // namespace mud
