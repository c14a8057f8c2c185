#!/usr/bin/env python3
"""Prints the screen position "X Y" of the first layer row whose colour swatch is black (layer 0's
default colour) in the right-hand side panel of $DISPLAY, using only libX11 through ctypes."""
import ctypes
import ctypes.util
import sys


def main():
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.c_void_p
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XGetPixel.restype = ctypes.c_ulong
    x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        sys.exit("cannot open the display")
    w, h = x11.XDisplayWidth(dpy, 0), x11.XDisplayHeight(dpy, 0)
    left, top = w * 3 // 4, 40
    rw, rh = w - left, h // 2 - top
    img = x11.XGetImage(dpy, x11.XDefaultRootWindow(dpy), left, top, rw, rh, 0xFFFFFFFF, 2)  # ZPixmap
    black = [[(x11.XGetPixel(img, x, y) & 0xFFFFFF) == 0 for x in range(rw)] for y in range(rh)]
    # A swatch: a black square of at least 8 × 8 pixels.
    for y in range(rh - 8):
        for x in range(rw - 8):
            if all(black[y + j][x + i] for j in range(8) for i in range(8)):
                print(left + x + 4, top + y + 4)
                return
    sys.exit("no black layer swatch found")


if __name__ == "__main__":
    main()
