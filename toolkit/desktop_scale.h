// The desktop's scale on X11, as GTK, Qt and the browsers take it: the
// font resolution that the desktop writes into the display's resources
// (Xft.dpi, in RESOURCE_MANAGER on the root window, as xrdb sets it) over
// the 96 dpi that a window is drawn for. The resolution the X server reports
// counts for nothing: it is often made up (Xvfb reports 100). For the
// toolkit's own files.
#ifndef DOMAIN_NAMES_TOOLKIT_DESKTOP_SCALE_H_
#define DOMAIN_NAMES_TOOLKIT_DESKTOP_SCALE_H_

struct _XDisplay;

namespace toolkit {

// The resolution, in dots per inch, that a window is drawn for: scale 1.
inline constexpr double kDrawnDpi = 96;

// The scale that resources in RESOURCE_MANAGER's text form (`resources`,
// such as "Xft.dpi:\t192\n") set: Xft.dpi / kDrawnDpi, the number read as
// Xft reads it. 1 where `resources` is null or sets no Xft.dpi, and where
// its value is no number or less than one dot per inch. Never fails.
double ScaleOfResources(const char* resources);

// The scale that the resources of `display` set, as ScaleOfResources.
double DesktopScale(_XDisplay* display);

}  // namespace toolkit

#endif  // DOMAIN_NAMES_TOOLKIT_DESKTOP_SCALE_H_
