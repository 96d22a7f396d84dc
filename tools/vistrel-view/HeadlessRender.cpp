/*
 * Draws a frame offscreen, replays the drag if there is one and draws again, then reads the target
 * back, saves it and reports the path and size.
 */
#include "HeadlessRender.h"

#include <string>

#include "ConsoleText.h"
#include "OffscreenTarget.h"
#include "PluginFrames.h"

namespace vistrel_view {

void RenderToFile(IRenderingPipelinePlugin& plugin, const Scene& scene, const Options& options) {
  const RenderTarget target =
      CreateOffscreenTarget(scene.device.Get(), options.width, options.height, scene.targetFormat);
  // The plug-in pans by target pixels, so it must have seen the target once
  // before a drag means anything.
  RenderFrame(plugin, scene, target, options.pixelView);
  if (options.hasDrag) {
    const CursorDrag& drag = options.drag;
    // The fifth argument is 1 only for the move to the end point; the calls around it, with 0, set
    // the start and end the drag.
    plugin.SetViewParams(options.zoom, 0, drag.fromX, drag.fromY, 0, 0.0f);
    plugin.SetViewParams(options.zoom, 0, drag.toX, drag.toY, 1, 0.0f);
    plugin.SetViewParams(options.zoom, 0, drag.toX, drag.toY, 0, 0.0f);
    RenderFrame(plugin, scene, target, options.pixelView);
  }
  // Reads the target after the last frame drawn, so a drag shows in the file.
  SaveImageFile(options.outputPath, options.outputFormat, ReadBack(scene.device.Get(), target.texture.Get()));
  PrintToStdout(L"wrote " + options.outputPath + L" (" + std::to_wstring(options.width) + L"x" +
                std::to_wstring(options.height) + L")\n");
}

}  // namespace vistrel_view
