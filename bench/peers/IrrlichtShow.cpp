/*
 * Builds a steady particle show on Irrlicht's null driver and steps it on a clock of its own, so
 * the work per frame doesn't depend on real time. The constructor splits the particles over
 * several systems and stops the device's timer; each frame then moves that timer on and lets the
 * scene manager emit, affect and draw. The device owns the scene and lives until the destructor.
 */
#include "IrrlichtShow.h"

#include <irrlicht.h>

#include <algorithm>

using namespace irr;

// On failure the device stays null and ok() returns false; frame() must not be called then.
IrrlichtShow::IrrlichtShow(int n) {
    SIrrlichtCreationParameters cp;
    cp.DriverType = video::EDT_NULL;
    cp.WindowSize = core::dimension2d<u32>(540, 960);
    cp.LoggingLevel = ELL_NONE;
    IrrlichtDevice* device = createDeviceEx(cp);
    if (!device) return;
    device_ = device;
    scene::ISceneManager* smgr = device->getSceneManager();
    smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, -40), core::vector3df(0, 0, 0));
    const int perSystem = 16000;  // 16-bit indices: four vertices a particle
    // For example, 100,000 particles become six systems of 16,000 and one of 4,000.
    for (int left = n; left > 0; left -= perSystem) {
        const int count = std::min(left, perSystem);
        scene::IParticleSystemSceneNode* ps = smgr->addParticleSystemSceneNode(false);
        ps->setAutomaticCulling(scene::EAC_OFF);
        // A full system emits 8,000 a second, and 8,000 times 2 s gives its 16,000.
        const u32 rate = u32(count / 2);  // mean life 2 s
        // Direction in units per millisecond, spread over every angle: 5 m/s outward.
        scene::IParticleEmitter* em = ps->createSphereEmitter(
            core::vector3df(0, 0, 0), 1, core::vector3df(0, 0.005f, 0), rate, rate, video::SColor(255, 255, 153, 51),
            video::SColor(255, 255, 255, 255), 1500, 2500, 180, core::dimension2df(0.2f, 0.2f),
            core::dimension2df(0.4f, 0.4f));
        ps->setEmitter(em);
        // The system holds its own reference, so the one from the create call is released here, as
        // for each affector below.
        em->drop();
        scene::IParticleAffector* a = ps->createGravityAffector(core::vector3df(0, -0.003f, 0), 2000);
        ps->addAffector(a);
        a->drop();
        a = ps->createFadeOutParticleAffector(video::SColor(0, 0, 0, 0), 2000);
        ps->addAffector(a);
        a->drop();
        a = ps->createScaleParticleAffector(core::dimension2df(0.6f, 0.6f));
        ps->addAffector(a);
        a->drop();
        ps->setMaterialFlag(video::EMF_LIGHTING, false);
        ps->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
    }
    device->getTimer()->stop();  // the frames run on virtual time
}

IrrlichtShow::~IrrlichtShow() {
    if (device_) static_cast<IrrlichtDevice*>(device_)->drop();
}

int IrrlichtShow::frame() {
    auto* device = static_cast<IrrlichtDevice*>(device_);
    video::IVideoDriver* driver = device->getVideoDriver();
    now_ += 1000.0 / 60;
    // The timer takes whole milliseconds, so the fraction is kept in now_: 1016, 1033, 1050, with
    // no drift. It must be set before drawAll, which animates by it.
    device->getTimer()->setTime(u32(now_));
    driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
    device->getSceneManager()->drawAll();
    driver->endScene();
    // The null driver counts what it was asked to draw: two triangles a particle.
    return int(driver->getPrimitiveCountDrawn() / 2);
}
