#!/usr/bin/python3
"""Generates the demo game's plain resources (images, sprite-frame lists, font,
sounds)
for one release into OUT:

    make_assets.py OUT VERSION

Images are drawn here rather than committed; the font is copied from Debian's
fonts-wqy-microhei (it has CJK glyphs). Later versions change, add and remove
files and folders so that an update exercises every kind of record.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

from PIL import Image, ImageDraw

FONT_SOURCE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def plist(frames, texture, size):
    """A sprite-frame list in the common frames/metadata layout."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
           '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', '<dict>', '<key>frames</key>', '<dict>']
    for name, (x, y, w, h, rotated, ox, oy, sw, sh) in frames.items():
        cx, cy = (sw - w) // 2 + ox, (sh - h) // 2 - oy
        out += [f'<key>{name}</key>', '<dict>',
                f'<key>frame</key><string>{{{{{x},{y}}},{{{w},{h}}}}}</string>',
                f'<key>offset</key><string>{{{ox},{oy}}}</string>',
                f'<key>rotated</key><{"true" if rotated else "false"}/>',
                f'<key>sourceColorRect</key><string>{{{{{cx},{cy}}},{{{w},{h}}}}}</string>',
                f'<key>sourceSize</key><string>{{{sw},{sh}}}</string>', '</dict>']
    out += ['</dict>', '<key>metadata</key>', '<dict>',
            '<key>format</key><integer>2</integer>',
            f'<key>textureFileName</key><string>{texture}</string>',
            f'<key>size</key><string>{{{size[0]},{size[1]}}}</string>',
            '</dict>', '</dict>', '</plist>', '']
    return "\n".join(out)


def atlas(out_dir, name, images):
    """Packs images (name -> RGBA image) in one row; writes NAME.png and NAME.plist."""
    width = sum(im.width for im in images.values()) + 2 * len(images)
    height = max(im.height for im in images.values())
    sheet = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    frames, x = {}, 0
    for frame, im in images.items():
        sheet.paste(im, (x, 0))
        frames[frame] = (x, 0, im.width, im.height, False, 0, 0, im.width, im.height)
        x += im.width + 2
    os.makedirs(out_dir, exist_ok=True)
    sheet.save(os.path.join(out_dir, name + ".png"))
    with open(os.path.join(out_dir, name + ".plist"), "w") as f:
        f.write(plist(frames, name + ".png", sheet.size))


def gradient(w, h, top, bottom):
    im = Image.new("RGB", (w, h))
    draw = ImageDraw.Draw(im)
    for y in range(h):
        t = y / max(1, h - 1)
        draw.line([(0, y), (w, y)], fill=tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
    return im


def spinner_frame(index, count, size=64):
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    for dot in range(8):
        angle = 2 * math.pi * dot / 8
        cx = size / 2 + math.cos(angle) * size * 0.35
        cy = size / 2 + math.sin(angle) * size * 0.35
        alpha = 255 if (dot - index) % 8 == 0 else 90
        draw.ellipse([cx - 5, cy - 5, cx + 5, cy + 5], fill=(255, 255, 255, alpha))
    return im


def solid(w, h, colour):
    return Image.new("RGBA", (w, h), colour)


def effect_images(game):
    """The nine-slice panel (16-pixel caps) and the button of the effects scene."""
    panel = Image.new("RGBA", (48, 48), (0, 0, 0, 0))
    draw = ImageDraw.Draw(panel)
    draw.rounded_rectangle([0, 0, 47, 47], radius=14, fill=(240, 200, 90, 255))
    draw.rounded_rectangle([5, 5, 42, 42], radius=10, fill=(30, 40, 80, 235))
    panel.save(os.path.join(game, "panel.png"))
    button = gradient(200, 64, (90, 200, 110), (30, 110, 50)).convert("RGBA")
    ImageDraw.Draw(button).rectangle([0, 0, 199, 63], outline=(230, 255, 230, 255), width=3)
    button.save(os.path.join(game, "button.png"))


def write_wav(path, samples, rate=22050):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, v)) * 32767)) for v in samples))


def press_sound(rate=22050):
    """A short falling blip with a quick fade."""
    count = int(rate * 0.12)
    return [0.5 * math.sin(2 * math.pi * (880 - 2000 * i / rate) * i / rate) * (1 - i / count) ** 2
            for i in range(count)]


def music_loop(rate=22050):
    """Four quiet bars of soft chords that loop without a click (whole cycles)."""
    chords = [(220.0, 277.18, 329.63), (196.0, 246.94, 293.66), (174.61, 220.0, 261.63),
              (196.0, 246.94, 293.66)]
    bar = rate
    samples = []
    for chord in chords:
        for i in range(bar):
            envelope = min(1, i / 2000, (bar - i) / 2000)
            samples.append(0.06 * envelope * sum(math.sin(2 * math.pi * f * i / rate) for f in chord))
    return samples


def sounds(folder):
    """The button's effect as WAV; the music as Ogg Vorbis when oggenc is
    there (vorbis-tools), else as WAV."""
    os.makedirs(folder, exist_ok=True)
    write_wav(os.path.join(folder, "press.wav"), press_sound())
    encoder = shutil.which("oggenc")
    if not encoder:
        write_wav(os.path.join(folder, "music.wav"), music_loop())
        return
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "music.wav")
        write_wav(source, music_loop())
        subprocess.run([encoder, "-Q", "-q", "2", "-o", os.path.join(folder, "music.ogg"), source],
                       check=True)


def main():
    out, version = sys.argv[1], sys.argv[2]
    build = int(version.split(".")[-1])
    img = os.path.join(out, "img")

    os.makedirs(os.path.join(img, "ui", "startgame"), exist_ok=True)
    gradient(640, 960, (18, 32, 64), (90, 40, 90)).save(
        os.path.join(img, "ui", "startgame", "bkgrnd.jpg"), quality=85)

    atlas(os.path.join(img, "ui"), "loadingform", {
        "loadingform_progressbg.png": solid(620, 40, (30, 30, 30, 220)),
        "loadingform_progress.png": solid(576, 18, (80, 200, 120, 255)),
    })
    atlas(os.path.join(img, "ui"), "netloadingform", {
        "netloadingform_bg.png": solid(160, 160, (0, 0, 0, 150)),
    })
    atlas(os.path.join(img, "effect"), "loading",
          {"loading%04d.png" % (i + 1): spinner_frame(i, 8) for i in range(8)})
    atlas(os.path.join(img, "ui"), "wallpaper", {
        "wallpaper_horz.png": gradient(320, 960, (40, 40, 40), (10, 10, 10)).convert("RGBA"),
        "wallpaper_vert.png": gradient(640, 320, (40, 40, 40), (10, 10, 10)).convert("RGBA"),
    })

    # The game's own images change from release to release.
    game = os.path.join(img, "game")
    os.makedirs(game, exist_ok=True)
    hero = [(230, 80, 60, 255), (60, 160, 230, 255), (250, 200, 40, 255)][min(build, 2)]
    im = Image.new("RGBA", (96, 96), (0, 0, 0, 0))
    ImageDraw.Draw(im).ellipse([4, 4, 92, 92], fill=hero)
    im.save(os.path.join(game, "hero.png"))
    if build >= 1:
        star = Image.new("RGBA", (48, 48), (0, 0, 0, 0))
        ImageDraw.Draw(star).polygon([(24, 0), (30, 18), (48, 18), (34, 30), (40, 48), (24, 36),
                                      (8, 48), (14, 30), (0, 18), (18, 18)], fill=(255, 240, 120, 255))
        star.save(os.path.join(game, "star.png"))
    if build < 2:
        legacy = os.path.join(img, "legacy")
        os.makedirs(legacy, exist_ok=True)
        solid(8, 8, (128, 128, 128, 255)).save(os.path.join(legacy, "old.png"))
    else:
        os.makedirs(os.path.join(img, "seasonal"), exist_ok=True)
        solid(16, 16, (200, 30, 30, 255)).save(os.path.join(img, "seasonal", "banner.png"))
        effect_images(game)
        # Fog tiles side by side: fog, clear, mist.
        fog = Image.new("RGBA", (96, 32), (0, 0, 0, 0))
        draw = ImageDraw.Draw(fog)
        draw.rectangle([0, 0, 31, 31], fill=(40, 48, 70, 220))
        draw.rectangle([64, 0, 95, 31], fill=(40, 48, 70, 110))
        fog.save(os.path.join(game, "fog.png"))
        sounds(os.path.join(out, "sound_ios"))

    os.makedirs(os.path.join(out, "font"), exist_ok=True)
    shutil.copyfile(FONT_SOURCE, os.path.join(out, "font", "hbgz.TTF"))
    os.makedirs(os.path.join(out, "sound_ios"), exist_ok=True)
    os.makedirs(os.path.join(out, "shader"), exist_ok=True)


if __name__ == "__main__":
    main()
