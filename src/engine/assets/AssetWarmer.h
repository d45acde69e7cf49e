// Makes every registered sound and texture on worker threads, so that start-up does
// not compute them one after another on the main thread before the first frame.
//
// Start one after the game has registered its recipes and before the scene loads;
// the main thread goes on (window, scene, first frames). A lookup of a clip or texture
// that a worker is making waits for that one only; one no worker has reached yet is
// made by the caller. The results are the same bytes whichever thread makes them:
// recipes draw only from their own fixed seeds. The destructor waits for the workers.
#pragma once
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace eng {

class AssetWarmer {
public:
    /// Starts `threads` workers over every sound, then, if `textures`, every texture (a
    /// run that draws nothing never needs them). With 0 threads (a platform without
    /// them) nothing runs aside: the caller makes them with makeSome() between frames.
    AssetWarmer(unsigned threads, bool textures);
    ~AssetWarmer();
    AssetWarmer(const AssetWarmer&) = delete;
    AssetWarmer& operator=(const AssetWarmer&) = delete;
    /// Waits until everything is made.
    void wait();
    /// Without workers: makes the next ones on this thread until `seconds` have passed
    /// (at least one); false once every one is made.
    bool makeSome(double seconds);

private:
    bool makeNext();  // false when none is left
    std::vector<std::string> sounds_, textures_;
    std::atomic<size_t> next_{0};
    std::vector<std::thread> workers_;
};

}  // namespace eng
