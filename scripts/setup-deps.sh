#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, run and test.
# Runs `apt-get update` only when something is missing; safe to run any number of times.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ccache mold
  # the one format of the sources (scripts/format.sh; version 14)
  clang-format
  # Qt 6: GUI (widgets for the file dialogs), Quick/Controls, Network, SVG icons
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev qt6-5compat-dev libqt6opengl6-dev qt6-image-formats-plugins
  # Qt's own Wayland platform: the windows run natively where the session has no XWayland
  qt6-wayland
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-shapes qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript qml6-module-qt5compat-graphicaleffects
  qml6-module-qttest qt6-qpa-plugins libgl-dev
  # the folder list Qt Quick's own file dialogs (open and save) are built on
  qml6-module-qt-labs-folderlistmodel
  # the desktop's own file chooser where it has one: the GTK platform theme's (GNOME and GTK
  # desktops) and the freedesktop portal's (sandboxed, or QT_QPA_PLATFORMTHEME=xdgdesktopportal)
  qt6-gtk-platformtheme qt6-xdgdesktopportal-platformtheme
  # FFmpeg libraries and the command line tools (ffprobe checks in tests)
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libavfilter-dev ffmpeg
  # pictures and vision
  libopencv-core-dev libopencv-imgproc-dev libopencv-objdetect-dev libopencv-imgcodecs-dev opencv-data
  libtesseract-dev libleptonica-dev tesseract-ocr-eng
  # speech
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
  # spoken test fixtures (text to speech)
  flite
  # sound
  libpulse-dev pulseaudio pulseaudio-utils
  # X11 capture
  libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-composite0-dev libxcb-randr0-dev
  libxcb-xinput-dev libxcb-xtest0-dev libxcb-image0-dev libxcb-util-dev libx11-xcb-dev libx11-dev
  # screen capture on Wayland: the desktop portal over D-Bus and PipeWire streams
  libpipewire-0.3-dev
  # the headless Wayland session the Wayland tests record (scripts/wayland-session.sh) and its
  # test window
  sway swaybg pipewire pipewire-bin wireplumber xdg-desktop-portal xdg-desktop-portal-wlr
  dbus-daemon dbus-bin libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev
  # typing into and taking pictures of that session's windows (a virtual keyboard; the screen)
  wtype grim
  # the X server that session runs for X clients (XWayland)
  xwayland
  # the X server's screens laid out as XWayland lays out two displays (xrandr --setmonitor)
  x11-xserver-utils
  # keeping the screen awake while recording (X screen saver; the desktop's over D-Bus)
  libxcb-screensaver0-dev
  # the system pointer pictures (cursor theme)
  libxcursor-dev adwaita-icon-theme
  # updater, JSON
  libarchive-dev libssl-dev nlohmann-json3-dev
  # the desktop's default application for a file (GIO)
  libglib2.0-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils xdotool
  # the camera conversion benchmark's comparison with libv4l2's own conversion (libv4lconvert)
  libv4l-dev
  # a private session bus for the file manager and D-Bus tests; the metadata validator
  dbus-daemon appstream
  # the small window manager the desktop-mode tests run under, and a compositing manager the
  # X11 capture tests run under
  openbox xcompmgr
  # fonts
  fontconfig libfontconfig-dev fonts-dejavu-core fonts-liberation2 fonts-noto-core
  # the faces captions draw with: a heavy sans (Inter) and a rounded one (Comfortaa)
  fonts-inter fonts-comfortaa
  # more faces of desktops and browsers, split between the privacy benchmark's tuning and held-out screens
  fonts-urw-base35 fonts-freefont-ttf fonts-crosextra-carlito fonts-crosextra-caladea fonts-roboto-unhinted
  fonts-open-sans fonts-go fonts-cantarell fonts-hack
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
