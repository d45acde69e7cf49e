// Makes every registered texture and sound on worker threads, so that start-up does
// not compute them one after another on the main thread before the first frame.
//
// Start one after the game has registered its recipes and before the scene loads;
// the main thread goes on (window, scene, first frames). Textures come first: a frame
// that draws one waits for it, while a sound that is not ready yet only starts when it
// is (AudioClip.h), so the scene loads without waiting for any clip; sounds already
// handed out come before the others, and a worker that has moved on to sounds runs at
// a lower priority (on Linux), leaving the cores to the frame. A lookup of a texture or clip that a worker is
// making waits for that one only; one no worker has reached yet is made by the caller.
// The results are the same bytes whichever thread makes them: recipes draw only from
// their own fixed seeds.
//
// The destructor stops the workers after what they are making (a run that ends early
// does not pay for the rest); clips handed out and not yet made are then made on the
// destroying thread, so no handle stays empty.
//
// Without threads (assetThreads() == 0, the browser) nothing runs aside: the caller
// makes them with makeSome() between frames.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {

/// Worker threads for assets on this build and machine: the one place that decides;
/// 0 where the build has no threads.
unsigned assetThreads();

class AssetWarmer {
public:
    /// Starts `threads` workers over every texture, if `textures` (a run that draws
    /// nothing never needs them), then every sound. 0 threads: see makeSome(). With
    /// `holdSounds` no sound is made aside until startSounds(): the first frame needs
    /// none, so until it is shown the cores (and the memory) stay the frame's.
    AssetWarmer(unsigned threads, bool textures, bool holdSounds = false);
    ~AssetWarmer();
    AssetWarmer(const AssetWarmer&) = delete;
    AssetWarmer& operator=(const AssetWarmer&) = delete;
    /// Lets the sounds be made aside; harmless to call again.
    void startSounds();
    /// Waits until everything is made (without workers: makes it here).
    void wait();
    /// Without workers: makes the next ones on this thread until `seconds` have passed
    /// (at least one); false once every one is made (while sounds are held, every texture).
    bool makeSome(double seconds);

private:
    bool makeNext();  // false when none is left
    std::vector<std::string> textures_;
    std::atomic<size_t> nextTexture_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> soundsHeld_{false};
    std::mutex mutex_;  // with released_: the hold's end
    std::condition_variable released_;
    std::vector<std::thread> workers_;
};

}  // namespace eng
