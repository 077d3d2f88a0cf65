#pragma once

// Points and rectangles of the response graph, in pixels of the graph control. A rectangle
// holds its left and top edges and excludes its right and bottom edges.
struct PlotPoint
{
    int x = 0;
    int y = 0;

    friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

struct PlotRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(PlotPoint p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    PlotPoint Center() const { return {(left + right) / 2, (top + bottom) / 2}; }

    friend bool operator==(const PlotRect&, const PlotRect&) = default;
};
