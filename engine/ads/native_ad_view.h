#pragma once

#include <optional>

#include "engine/ads/ad_types.h"
#include "engine/core/component.h"
#include "engine/core/schema.h"

namespace mud {

// The native-ad component of a host object. Scenes load it disabled; a caller enables it and
// then asks AdSdk::showNativeAd to fill it. The card is drawn inside the host's screen
// rectangle while the host is active, and goes with the host.
class NativeAdView : public Component {
public:
    static void describe(Schema<NativeAdView>& s);

    bool hasAd() const { return creative_.has_value(); }
    const AdCreative* creative() const { return creative_ ? &*creative_ : nullptr; }
    int placement() const { return placement_; }
    void clear();

    void onDisable() override;

private:
    friend class AdSdk;
    void fill(int placement, AdCreative creative);
    std::optional<AdCreative> creative_;
    int placement_ = -1;
};

}  // namespace mud
