#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"

// The small steps every menu component repeats. Each takes the component and the name of the
// designer-set field it uses, so that an empty reference skips the step with one log line
// naming both, and the operation goes on with its next step.
namespace mud::game {

void show(const Component& self, const Ref<GameObject>& object, std::string_view field, bool shown);
void play(const Component& self, const Ref<AudioSource>& sound, std::string_view field);
void setText(const Component& self, const Ref<Text>& text, std::string_view field,
             std::string_view value);
void setValue(const Component& self, const Ref<Slider>& slider, std::string_view field,
              float value);

// Gameplay turns the menu music down; every menu it leads back to brings it up to full volume
// again. `who` names the menu in the warning logged when there is no music to find.
void bringMusicUp(std::string_view who);

// The coin balance as the menus show it: rounded to the nearest integer, a half going to the
// even neighbour, in plain decimal digits.
std::string formatCoins(float balance);
// A float as the diagnostic lines print it ("0.9", "0.45", "1").
std::string formatNumber(float value);

// The loading screens' routine: loads "GamePlay" with its gate open and drives `slider` with
// the progress, jumping to 1 once the load reads 0.9, until the gameplay scene takes over.
// `async` keeps the operation for the component that started it.
Routine loadGamePlay(const Component& self, Ref<Slider> slider,
                     std::shared_ptr<AsyncOperation>& async);

}  // namespace mud::game
