#!/usr/bin/env python3
"""Prints the screen position "X Y" of the first layer row whose colour swatch is black (layer 0's
default colour) in the right-hand side panel of $DISPLAY, using only libX11 through ctypes."""
import sys

from x_screen import open_screen


def main():
    x11, dpy, w, h = open_screen()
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
