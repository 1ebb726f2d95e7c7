#pragma once
// The two scene objects of Orvanta's main window that carry a look of their own: the sky dome
// (deep blue below, sky blue at -15 degrees, white at the horizon, sky blue again from 35 degrees
// up, its zenith tilted 15 degrees towards the viewer) and the selection ring (a white four-sided
// annulus turned 45 degrees). Built here once, for the window and for the tests that draw them.

class TGLAnnulus;
class TGLSkyDome;

void BuildMainSkyDome(TGLSkyDome &sky);
void BuildSelectionRing(TGLAnnulus &ring);
