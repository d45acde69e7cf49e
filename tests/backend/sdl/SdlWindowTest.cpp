/*
 * Checks a real window in two tests: one renders an unlit cube into the window's back buffer and
 * reads the centre pixel back, the other checks that no display is reported once the display
 * variables are gone. Without a display the first test skips.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "backend/sdl/SdlWindow.h"

// Runs only where a display exists (a desktop, or `xvfb-run -a`).
TEST(SdlWindow, DrawsIntoItsBackBuffer) {
    if (!backend::SdlWindow::displayAvailable()) GTEST_SKIP() << "no display";
    std::string err;
    auto win = backend::SdlWindow::create("fireworks test", 160, 120, &err);
    ASSERT_TRUE(win) << err;
    eng::InputState in;
    in.beginFrame();
    win->pollEvents(in);
    EXPECT_EQ(in.screenWidth(), win->width());
    EXPECT_EQ(in.screenHeight(), win->height());
    eng::RenderFrame f;
    f.width = win->width();
    f.height = win->height();
    f.view = eng::Mat4::trs({0, 0, -3}, eng::Quat::identity(), {1, 1, 1}).inverse();
    f.projection = eng::Mat4::perspective(60, float(f.width) / float(f.height), 0.1f, 100);
    eng::MeshDraw cube;
    cube.mesh = "cube";
    cube.color = {1, 0, 0, 1};
    // Unlit, the cube keeps its plain red, so the centre pixel can be compared exactly.
    cube.lit = false;
    f.meshes.push_back(cube);
    win->renderer().render(f);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(win->renderer().readPixels(px, w, h));
    ASSERT_EQ(w, win->width());
    const uint8_t* centre = &px[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4];
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    // Swapped only after the read, since a swap leaves the back buffer's content undefined.
    win->swap();
}

TEST(SdlWindow, NoDisplayMeansNoWindow) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // The variables stay unset for the rest of the process, so a test that needs a display has to
    // run earlier.
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(backend::SdlWindow::displayAvailable());
}
