#pragma once
// Window designs are given in twips (1/1440 inch); the screen works in pixels at the system DPI.
struct TwipsRect {
  int left, top, width, height;
};

int systemDpi();                       // system DPI (96 at 100 %)
int twipsPerPixelX();                  // 15 at 96 DPI (rounded, as the forms runtime reports it)
int twipsPerPixelY();
// The same unrounded (1440 / DPI), for positions that are turned into twips and back.
double exactTwipsPerPixelX();
int twipsToPixelsX(int twips);         // rounded to the nearest pixel
int twipsToPixelsY(int twips);
int pointsToPixels(double points);     // font height in pixels for a size in points
