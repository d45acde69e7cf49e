// The UI as a test or a trace sees it: for every UI element its path, screen
// rectangle in pixels [minX, minY, maxX, maxY] (origin bottom-left), whether it is
// active in the hierarchy, its effective alpha (canvas groups times its graphic's
// colour alpha), and the text and sprite name of its graphic.
#pragma once
#include "engine/runtime/Snapshot.h"

namespace eng {

class World;

/// Every UI element of the world (templates excluded), in creation order.
SnapshotJson snapshotUi(World& w);

}  // namespace eng
