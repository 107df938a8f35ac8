#include "engine/ads/native_ad_view.h"

namespace mud {

// Nothing designer-set: what the card shows comes from the placement that fills it.
void NativeAdView::describe(Schema<NativeAdView>&) {}

void NativeAdView::clear() {
    creative_.reset();
    placement_ = -1;
}

void NativeAdView::onDisable() {
    clear();
}

void NativeAdView::fill(int placement, AdCreative creative) {
    creative_ = std::move(creative);
    placement_ = placement;
}

}  // namespace mud
