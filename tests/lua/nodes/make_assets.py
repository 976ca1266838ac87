#!/usr/bin/python3
"""The images of the sprite script tests, beside the game's effect shaders:

    make_assets.py OUT SHADERS

OUT/img/panel.png is 90 x 60 white; OUT/img/pieces.png holds the frames of
OUT/img/pieces.plist: "button.png" (30 x 20) and "turned.png" (20 x 40 shown,
stored rotated)."""
import os
import shutil
import sys

from PIL import Image


def main():
    out, shaders = sys.argv[1], sys.argv[2]
    img = os.path.join(out, "img")
    os.makedirs(img, exist_ok=True)
    Image.new("RGBA", (90, 60), (255, 255, 255, 255)).save(os.path.join(img, "panel.png"))
    Image.new("RGBA", (80, 40), (200, 120, 40, 255)).save(os.path.join(img, "pieces.png"))
    frames = {"button.png": (0, 0, 30, 20, False), "turned.png": (32, 0, 20, 40, True)}
    entries = []
    for name, (x, y, w, h, rotated) in frames.items():
        entries.append(
            f"<key>{name}</key><dict><key>frame</key><string>{{{{{x},{y}}},{{{w},{h}}}}}</string>"
            f"<key>offset</key><string>{{0,0}}</string>"
            f"<key>rotated</key><{'true' if rotated else 'false'}/>"
            f"<key>sourceColorRect</key><string>{{{{0,0}},{{{w},{h}}}}}</string>"
            f"<key>sourceSize</key><string>{{{w},{h}}}</string></dict>")
    with open(os.path.join(img, "pieces.plist"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
                "<key>frames</key><dict>" + "".join(entries) + "</dict>"
                "<key>metadata</key><dict><key>format</key><integer>2</integer>"
                "<key>textureFileName</key><string>pieces.png</string>"
                "<key>size</key><string>{80,40}</string></dict></dict></plist>\n")
    shutil.copytree(shaders, os.path.join(out, "shader"), dirs_exist_ok=True)


if __name__ == "__main__":
    main()
