#!/usr/bin/env bash
# Renders src/app/icons/vocard.svg into the PNGs beside it (16 to 256 pixels)
# with ImageMagick. The SVG keeps to rect, circle, line and path, which map one
# to one onto ImageMagick's own drawing primitives, so no SVG library is needed.
# Run it after changing the SVG and commit the PNGs with it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
icons="$here/src/app/icons"
mvg="$(mktemp)"
trap 'rm -f "$mvg"' EXIT

python3 - "$icons/vocard.svg" > "$mvg" <<'PY'
import sys
import xml.etree.ElementTree as ET

ns = '{http://www.w3.org/2000/svg}'
root = ET.parse(sys.argv[1]).getroot()
out = []
for e in root:
    tag = e.tag.replace(ns, '')
    a = e.attrib
    fill = a.get('fill', 'black')
    style = ['fill none' if fill == 'none' else f"fill '{fill}'"]
    if 'stroke' in a:
        style.append(f"stroke '{a['stroke']}'")
        style.append(f"stroke-width {a.get('stroke-width', '1')}")
        style.append(f"stroke-linecap {a.get('stroke-linecap', 'butt')}")
    else:
        style.append("stroke none")
    if tag == 'rect':
        x, y, w, h = (float(a[k]) for k in ('x', 'y', 'width', 'height'))
        shape = f"roundrectangle {x},{y} {x + w},{y + h} {a.get('rx', 0)},{a.get('ry', a.get('rx', 0))}"
    elif tag == 'circle':
        cx, cy, r = (float(a[k]) for k in ('cx', 'cy', 'r'))
        shape = f"circle {cx},{cy} {cx + r},{cy}"
    elif tag == 'line':
        shape = f"line {a['x1']},{a['y1']} {a['x2']},{a['y2']}"
    elif tag == 'path':
        shape = f"path '{a['d']}'"
    else:
        sys.exit(f"render-icon: <{tag}> is not drawn; keep to rect, circle, line, path")
    out += ['push graphic-context', *style, shape, 'pop graphic-context']
print('\n'.join(out))
PY

for size in 16 32 48 64 128 256; do
    # Drawn at 4 times the size and scaled down, for smooth edges at 16 pixels.
    big=$((size * 4))
    convert -size "${big}x${big}" xc:none \
        -draw "scale $((big / 64)),$((big / 64)) $(tr '\n' ' ' < "$mvg")" \
        -resize "${size}x${size}" -strip "PNG32:$icons/vocard-$size.png"
done
echo "Rendered: $(cd "$icons" && ls vocard-*.png | tr '\n' ' ')"
