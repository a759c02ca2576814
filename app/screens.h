// Start-up and exit screens.
#pragma once

namespace klarven {

void GET_GRAPHIC();   // graphics screen open and the text window at its start values, or exit 1 / 97
void ERROR_MESSAGE();   // the usage screen on the console
void BAIL_OUT();        // closes the streams and the device, writes the banner

}   // namespace klarven
