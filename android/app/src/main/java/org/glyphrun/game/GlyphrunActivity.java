package org.glyphrun.game;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity: SDL's, which loads the native libraries below and runs the game's
 * main() (libmain.so) on its own thread, in portrait, full screen.
 */
public class GlyphrunActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        return new String[] { "SDL2", "SDL2_mixer", "main" };
    }
}
