// The canvas's WebGL context lost and given back. A browser takes a context back when the GPU
// resets or another page needs it, and restores it only for a page that asked to keep it.
#pragma once

namespace web {

struct Page;

// Follows the loss and restoring of the page's current WebGL context. While it is lost the
// game plays on undrawn (clock, payments and the store's flush keep their timing, as in a drawn
// page) under the notice "Restoring graphics…"; once it is back the session's renderer is
// built again from the scene as it stands and the next frame is drawn.
void WatchGlContext(Page& page);

}  // namespace web
