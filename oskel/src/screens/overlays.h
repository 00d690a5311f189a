// The volume and the LCD's contrast, which the left and right keys step. Each is saved a second after its
// last key.
#pragma once

#include <string_view>

#include "phone/oskel_app.h"

namespace oskel {

// The volume of whatever sounds now, shown above the call screen.
void set_volume(oskel_app& phone, std::string_view key);

void set_lcd_contrast(oskel_app& phone, std::string_view key);

// At start. The volumes reach the DSP with the next change of the audio path.
void load_gain_settings(oskel_app& phone);

} // namespace oskel
