/*
 * Reads an ad configuration from JSON and reports the first fault together with the place where it
 * was found. parseAdConfig parses the text and passes the document to a Reader, whose methods
 * return false at a fault so that every caller above stops too. Named creatives are read before
 * the placements, which look them up and keep copies. checkAdConfig runs the same parse on a file
 * just for its message, while builtInAdConfig assembles a configuration in code.
 */
#include "engine/ads/ad_config.h"

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/scene_loader.h"

namespace mud {
namespace {

using nlohmann::json;

// Walks the document and keeps the first fault with the path of the entry it was found in.
class Reader {
public:
    std::string error;

    // Returns false so that a check can report and leave in one statement. Later messages are
    // dropped, and a typical one reads: placements[2].fill: expected ...
    bool fail(const std::string& path, const std::string& what) {
        if (error.empty()) error = path + ": " + what;
        return false;
    }

    // Rejects misspelt keys instead of ignoring them. It also establishes that the value is an
    // object, which the field readers below depend on.
    bool onlyKeys(const json& o, const std::string& path, std::initializer_list<const char*> keys) {
        if (!o.is_object()) return fail(path, "expected an object");
        for (const auto& [key, value] : o.items()) {
            bool known = false;
            for (const char* k : keys) known = known || key == k;
            if (!known) return fail(path, "unknown key \"" + key + "\"");
        }
        return true;
    }

    bool string(const json& o, const std::string& path, const char* key, std::string& out,
                bool required) {
        // Reading a missing key from a const json object is undefined, so presence is tested
        // first. A missing optional key leaves the output untouched, and whatever default the
        // caller put there stands.
        if (!o.contains(key))
            return required ? fail(path, std::string("missing \"") + key + "\"") : true;
        if (!o[key].is_string()) return fail(path + "." + key, "expected a string");
        out = o[key].get<std::string>();
        return true;
    }

    // Both ends of the range are accepted. The key is optional for every kind of ad, and the
    // output changes only once the value has passed.
    bool seconds(const json& o, const std::string& path, const char* key, float& out) {
        if (!o.contains(key)) return true;
        const json& v = o[key];
        // Beyond a float's range the conversion below would have no defined result.
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 ||
            v.get<double>() > kMaxAdSeconds) {
            return fail(path + "." + key, "expected a number of seconds from 0 to " +
                                              std::to_string(static_cast<int>(kMaxAdSeconds)));
        }
        out = v.get<float>();
        return true;
    }

    bool color(const json& o, const std::string& path, const char* key, Color& out) {
        if (!o.contains(key)) return true;
        const json& v = o[key];
        const std::string at = path + "." + key;
        if (!v.is_string()) return fail(at, "expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        const std::string s = v.get<std::string>();
        // Once the length and every digit have been checked, the conversion below cannot throw.
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
            s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
            return fail(at, "expected a colour \"#rrggbb\" or \"#rrggbbaa\", not \"" + s + "\"");
        }
        float channel[4] = {1, 1, 1, 1};
        // Two digits make one channel: "#ff8000" gives 1, 128/255 (about 0.5) and 0. Seven
        // characters end the loop after three channels, so alpha keeps its initial 1; nine
        // characters fill it too.
        for (size_t i = 0; 1 + 2 * i < s.size(); ++i) {
            channel[i] =
                static_cast<float>(std::stoi(s.substr(1 + 2 * i, 2), nullptr, 16)) / 255.0f;
        }
        out = {channel[0], channel[1], channel[2], channel[3]};
        return true;
    }

    template <class E>
    bool choice(const json& o, const std::string& path, const char* key, E& out,
                const std::vector<std::pair<const char*, E>>& names, bool required) {
        std::string s;
        if (!string(o, path, key, s, required)) return false;
        // An absent optional key leaves s empty. Without this return it would be compared with the
        // names and reported as a wrong value.
        if (!o.contains(key)) return true;
        std::string expected;
        for (const auto& [name, value] : names) {
            if (s == name) {
                out = value;
                return true;
            }
            expected += (expected.empty() ? "\"" : ", \"") + std::string(name) + "\"";
        }
        return fail(path + "." + key, "expected one of " + expected + ", not \"" + s + "\"");
    }

    bool creative(const json& o, const std::string& path, AdCreative& c) {
        // The chain stops at the first failing field. Only the title is required; other fields
        // that are absent keep the values the creative started with.
        return onlyKeys(o, path, {"title", "body", "action", "background", "text", "accent"}) &&
               string(o, path, "title", c.title, true) && string(o, path, "body", c.body, false) &&
               string(o, path, "action", c.action, false) &&
               color(o, path, "background", c.background) && color(o, path, "text", c.text) &&
               color(o, path, "accent", c.accent);
    }

    bool fill(const json& o, const std::string& path, AdFill& f) {
        if (!o.contains("fill")) return true;
        const json& v = o["fill"];
        const std::string at = path + ".fill";
        const char* expected = "expected \"always\", \"never\" or {\"every\": n} with n 1 or more";
        // Comparing with text is simply false for a number or an object, so no type check is
        // needed before it.
        if (v == "always") {
            f = {AdFill::Mode::Always, 1};
        } else if (v == "never") {
            f = {AdFill::Mode::Never, 1};
        } else if (v.is_object() && v.size() == 1 && v.contains("every") &&
                   v["every"].is_number_integer() && v["every"].get<long long>() >= 1 &&
                   v["every"].get<long long>() <= 1000000) {
            f = {AdFill::Mode::EveryNth, v["every"].get<int>()};
        } else {
            return fail(at, expected);
        }
        return true;
    }

    bool placement(const json& o, const std::string& path,
                   const std::map<std::string, AdCreative>& creatives, AdPlacement& p) {
        if (!o.is_object()) return fail(path, "expected an object");
        // The kind is read before anything else because it decides which keys are allowed and
        // which default times apply.
        if (!choice(o, path, "kind", p.kind,
                    {{"banner", AdKind::Banner},
                     {"interstitial", AdKind::Interstitial},
                     {"rewarded", AdKind::Rewarded},
                     {"native", AdKind::Native}},
                    true)) {
            return false;
        }
        switch (p.kind) {
            case AdKind::Banner:
            case AdKind::Native:
                if (!onlyKeys(o, path, {"name", "kind", "adUnit", "fill", "creatives"}))
                    return false;
                break;
            case AdKind::Interstitial:
                // Defaults are set before the times are read, so the document can replace them one
                // by one. An interstitial with only "durationSeconds": 10 still has a close delay
                // of 2.
                p.closeDelaySeconds = 2.0f;
                p.durationSeconds = 6.0f;
                if (!onlyKeys(o, path,
                              {"name", "kind", "adUnit", "fill", "creatives", "closeDelaySeconds",
                               "durationSeconds"})) {
                    return false;
                }
                break;
            case AdKind::Rewarded:
                p.closeDelaySeconds = 0.0f;
                p.durationSeconds = 15.0f;
                p.readySeconds = 2.0f;
                if (!onlyKeys(o, path,
                              {"name", "kind", "adUnit", "fill", "creatives", "closeDelaySeconds",
                               "durationSeconds", "readySeconds"})) {
                    return false;
                }
                break;
        }
        // The name is checked to be a string and then dropped; placements are told apart by their
        // position in the array.
        std::string name;
        // These calls run for every kind. For banners and native ads the time keys were already
        // refused above, so the three readings of seconds find nothing and change nothing.
        if (!string(o, path, "name", name, false) || !string(o, path, "adUnit", p.adUnit, true) ||
            !fill(o, path, p.fill) || !seconds(o, path, "closeDelaySeconds", p.closeDelaySeconds) ||
            !seconds(o, path, "durationSeconds", p.durationSeconds) ||
            !seconds(o, path, "readySeconds", p.readySeconds)) {
            return false;
        }
        if (!o.contains("creatives")) return true;
        const json& list = o["creatives"];
        if (!list.is_array())
            return fail(path + ".creatives", "expected an array of creative names");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = path + ".creatives[" + std::to_string(i) + "]";
            if (!list[i].is_string()) return fail(at, "expected a creative name");
            auto found = creatives.find(list[i].get<std::string>());
            if (found == creatives.end()) {
                return fail(at, "no creative named \"" + list[i].get<std::string>() + "\"");
            }
            // The creative is copied, so the placement does not depend on the table, which ends
            // with config. A name listed twice is added twice.
            p.creatives.push_back(found->second);
        }
        return true;
    }

    bool config(const json& doc, AdConfig& c) {
        if (!onlyKeys(doc, "(top level)", {"appId", "banner", "creatives", "placements"}) ||
            !string(doc, "(top level)", "appId", c.appId, false)) {
            return false;
        }
        if (doc.contains("banner")) {
            const json& b = doc["banner"];
            if (!onlyKeys(b, "banner", {"kind", "size", "position"}) ||
                !string(b, "banner", "kind", c.bannerKind, false) ||
                !choice(b, "banner", "size", c.bannerSize,
                        {{"standard", BannerSize::Standard},
                         {"large", BannerSize::Large},
                         {"adaptive", BannerSize::Adaptive}},
                        false) ||
                !choice(b, "banner", "position", c.bannerPosition,
                        {{"top", BannerPosition::Top}, {"bottom", BannerPosition::Bottom}},
                        false)) {
                return false;
            }
        }
        std::map<std::string, AdCreative> creatives;
        if (doc.contains("creatives")) {
            const json& table = doc["creatives"];
            if (!table.is_object())
                return fail("creatives", "expected an object of named creatives");
            for (const auto& [name, value] : table.items()) {
                // Looking the name up creates a default creative, which is then filled in place.
                if (!creative(value, "creatives." + name, creatives[name])) return false;
            }
        }
        // Placements are the one required entry at the top level, though the array may be empty.
        if (!doc.contains("placements")) return fail("(top level)", "missing \"placements\"");
        const json& list = doc["placements"];
        if (!list.is_array()) return fail("placements", "expected an array, one entry per index");
        // Sized up front so that entry i of the document fills placement i. After a fault the rest
        // stay at their defaults, and parseAdConfig discards the whole configuration.
        c.placements.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            if (!placement(list[i], "placements[" + std::to_string(i) + "]", creatives,
                           c.placements[i])) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

std::string checkAdConfig(const std::string& path) {
    std::error_code ec;
    // A missing file is no fault and gives an empty message. The link itself is examined, not its
    // target, so a link that leads nowhere counts as present and is reported as unreadable below.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return {};
    std::string text;
    if (!SceneLoader::readFile(path, text)) {
        return path + ": cannot be read (not a regular file, or over " +
               std::to_string(SceneLoader::kMaxFileBytes >> 20) + " MiB)";
    }
    std::string error;
    if (!parseAdConfig(text, error)) return path + ": " + error;
    return {};
}

AdConfig builtInAdConfig() {
    AdConfig c;
    c.appId = "built-in";
    // Nine placements: 0 is the banner, 8 the native ad and those between are interstitials that
    // never fill. Number 7 is changed after the loop.
    c.placements.resize(9);
    for (size_t i = 0; i < c.placements.size(); ++i) {
        AdPlacement& p = c.placements[i];
        p.kind = i == 0 ? AdKind::Banner : i == 8 ? AdKind::Native : AdKind::Interstitial;
        p.adUnit = "built-in/" + std::to_string(i);
        p.fill.mode = AdFill::Mode::Never;
    }
    // The only placement here that gets filled. It overrides the kind and fill mode the loop gave
    // it, so it has to come afterwards.
    AdPlacement& rewarded = c.placements[7];
    rewarded.kind = AdKind::Rewarded;
    rewarded.fill.mode = AdFill::Mode::Always;
    rewarded.durationSeconds = 15.0f;
    rewarded.readySeconds = 2.0f;
    AdCreative creative;
    creative.title = "Free coins for watching";
    creative.body = "Stay to the end of the video to collect your reward.";
    rewarded.creatives.push_back(creative);
    return c;
}

// On failure the result is empty and error says why. On success error is left as it was, so
// callers should test the result and not the text.
std::optional<AdConfig> parseAdConfig(std::string_view text, std::string& error) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 3, ...": keep the readable part.
        std::string what = e.what();
        const size_t at = what.find("] ");
        error = "not valid JSON: " + (at == std::string::npos ? what : what.substr(at + 2));
        return std::nullopt;
    }
    Reader reader;
    AdConfig config;
    if (!reader.config(doc, config)) {
        error = reader.error;
        return std::nullopt;
    }
    return config;
}

}  // namespace mud
