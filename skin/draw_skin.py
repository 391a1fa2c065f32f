#!/usr/bin/python3
"""Draws Zentrevo's default skin and the launcher's built-in fallback pictures.

Run by hand after changing the artwork, then commit the results:

    skin/draw_skin.py [--preview build/skin-preview.png]

Writes skin/Skin/MainBack.PNG, skin/Skin/Buttons/*.bmp, the four features
pictures in skin/Skin/ and the fallback pictures in src/launcher/res/, with
the RLE8 copies of the fallback buttons that the program stores
(src/launcher/res/rle8/, made by bmp_rle8.py).
Needs Python 3 with PIL (Debian: python3-pil) and the DejaVu and Roboto fonts.

Colour rules the launcher relies on:
- MainBack.PNG: RGB(255,0,255) exactly where the window is cut away. The
  window keeps only the first non-key run of each row, so the outline is
  drawn as a hard mask (no anti-aliasing into the key colour) and checked to
  give exactly one run per row.
- Button faces: RGB(128,128,0) exactly where the window shows through. Soft
  edges are blended against the background at the button's own place, so no
  olive-tinted halo remains.
"""

import argparse
import os
import struct

from PIL import Image, ImageDraw, ImageFilter, ImageFont

import bmp_rle8

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIN = os.path.join(ROOT, "skin", "Skin")
BUTTONS = os.path.join(SKIN, "Buttons")
RES = os.path.join(ROOT, "src", "launcher", "res")
RES_RLE8 = os.path.join(RES, "rle8")

W, H = 708, 438
KEY = (255, 0, 255)
OLIVE = (128, 128, 0)
SS = 4  # supersampling factor for smooth shapes

# Layout of the window, client pixels: (left, top, width, height).
IMAGE = (50, 151, 300, 185)
TOOLS = [
    # button, face file stem, label, subtitle, accent, glyph
    ("btnDVDRipper", "DVDRipper", "DVD Ripper", "Copy DVD movies to video files", (255, 138, 30), "rip", (352, 108)),
    ("btnVideoConverter", "VideoConverter", "Video Converter", "Convert between all video formats",
     (33, 199, 168), "film", (352, 178)),
    ("btnDVDCreater", "dvdcreator", "DVD Creator", "Burn your videos to playable DVDs", (164, 108, 255), "burn",
     (352, 248)),
    ("btnAudioConverter", "audioconverter", "Audio Converter", "Convert music and extract soundtracks",
     (63, 169, 255), "note", (352, 319)),
]
TOOL_SIZE = (356, 64)
SMALL = {  # button: (stem, place, size)
    "btnPurchase": ("purchase", (479, 46), (97, 34)),
    "btnHomepage": ("homepage", (575, 46), (97, 34)),
    "btnMin": ("Min", (646, 4), (30, 15)),
    "btnClose": ("Close", (674, 4), (30, 15)),
}

FEATURES = {
    "rip": ("dvdripper_features.bmp", [
        "Rip DVDs to MP4, AVI and MKV",
        "Keep chapters, subtitles, audio",
        "Fast, high-quality encoding",
        "Presets for phones and tablets",
    ]),
    "film": ("videoconverter_features.bmp", [
        "MP4, AVI, MKV, MOV and WMV",
        "Trim, crop and join clips",
        "Convert many files in one go",
        "Ready-made device profiles",
    ]),
    "burn": ("dvdcreator_features.bmp", [
        "Burn videos to playable DVDs",
        "Menus with your own pictures",
        "Chapters and background music",
        "Preview before you burn",
    ]),
    "note": ("audioconverter_features.bmp", [
        "MP3, WAV, FLAC, AAC and OGG",
        "Extract the sound from videos",
        "Keep tags and album artwork",
        "Adjust bitrate and volume",
    ]),
}

FONT_DIR = "/usr/share/fonts/truetype"
FONTS = {
    "bold": FONT_DIR + "/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf",
    "medium": FONT_DIR + "/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf",
    "regular": FONT_DIR + "/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
    "light": FONT_DIR + "/roboto/unhinted/RobotoTTF/Roboto-Light.ttf",
    "plain": FONT_DIR + "/dejavu/DejaVuSans.ttf",
}

# Palette
NAVY_TOP = (24, 40, 72)
NAVY_BOTTOM = (11, 20, 40)
RIM = (58, 86, 138)
TEXT = (232, 238, 248)
TEXT_DIM = (150, 168, 200)
ORANGE = (255, 138, 30)


def font(kind, px):
    return ImageFont.truetype(FONTS[kind], int(round(px)))


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def gradient(size, top, bottom):
    w, h = size
    img = Image.new("RGB", size)
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w, y)], fill=mix(top, bottom, y / max(1, h - 1)))
    return img


def rrect(d, box, r, fill=None, outline=None, width=1, corners=None):
    """Rounded rectangle; corners (top-left, top-right, bottom-right,
    bottom-left) says which are rounded, for filled shapes only."""
    d.rounded_rectangle(box, radius=r, fill=fill, outline=outline, width=width)
    if corners:
        x0, y0, x1, y1 = box
        squares = [(x0, y0, x0 + r, y0 + r), (x1 - r, y0, x1, y0 + r), (x1 - r, y1 - r, x1, y1),
                   (x0, y1 - r, x0 + r, y1)]
        for rounded, sq in zip(corners, squares):
            if not rounded:
                d.rectangle(sq, fill=fill)


def down(img):
    return img.resize((img.width // SS, img.height // SS), Image.BOX)


def text_center(d, box, s, f, fill):
    x0, y0, x1, y1 = box
    l, t, r, b = d.textbbox((0, 0), s, font=f)
    d.text(((x0 + x1 - (r - l)) / 2 - l, (y0 + y1 - (b - t)) / 2 - t), s, font=f, fill=fill)


# ---------------------------------------------------------------- glyphs


def glyph(d, kind, cx, cy, s, fg, bg):
    """Draws a tool's symbol centred on (cx, cy); s is the symbol's size."""
    if kind in ("rip", "burn"):
        r = s * 0.42
        ox = cx - s * 0.08 if kind == "rip" else cx
        d.ellipse([ox - r, cy - r, ox + r, cy + r], fill=fg)
        d.ellipse([ox - r * 0.72, cy - r * 0.72, ox + r * 0.72, cy + r * 0.72], outline=bg, width=max(1, int(s * 0.03)))
        d.ellipse([ox - r * 0.3, cy - r * 0.3, ox + r * 0.3, cy + r * 0.3], fill=bg)
        d.ellipse([ox - r * 0.12, cy - r * 0.12, ox + r * 0.12, cy + r * 0.12], fill=fg)
        if kind == "rip":
            # an arrow leaving the disc
            ax, ay = cx + s * 0.26, cy + s * 0.22
            w = s * 0.09
            d.rectangle([ax - s * 0.22, ay - w, ax, ay + w], fill=bg)
            d.rectangle([ax - s * 0.2, ay - w * 0.55, ax + s * 0.02, ay + w * 0.55], fill=fg)
            d.polygon([(ax, ay - w * 2.2), (ax + s * 0.2, ay), (ax, ay + w * 2.2)], fill=fg, outline=bg)
        else:
            # a plus sign: a new disc
            px, py, q = cx + s * 0.3, cy - s * 0.3, s * 0.16
            d.ellipse([px - q * 1.5, py - q * 1.5, px + q * 1.5, py + q * 1.5], fill=bg)
            d.rectangle([px - q, py - q * 0.3, px + q, py + q * 0.3], fill=fg)
            d.rectangle([px - q * 0.3, py - q, px + q * 0.3, py + q], fill=fg)
    elif kind == "film":
        w, h = s * 0.84, s * 0.62
        x0, y0 = cx - w / 2, cy - h / 2
        rrect(d, [x0, y0, x0 + w, y0 + h], s * 0.06, fill=fg)
        hole = s * 0.07
        for i in range(5):
            hx = x0 + w * (0.12 + 0.19 * i)
            for hy in (y0 + h * 0.08, y0 + h - h * 0.08 - hole):
                d.rectangle([hx - hole / 2, hy, hx + hole / 2, hy + hole], fill=bg)
        # the picture window with a play triangle
        d.rectangle([x0 + w * 0.08, y0 + h * 0.3, x0 + w * 0.92, y0 + h * 0.7], fill=bg)
        t = h * 0.14
        d.polygon([(cx - t * 0.8, cy - t), (cx + t, cy), (cx - t * 0.8, cy + t)], fill=fg)
    elif kind == "note":
        sw = s * 0.08
        hx1, hx2 = cx - s * 0.22, cx + s * 0.22
        hy1, hy2 = cy + s * 0.24, cy + s * 0.16
        rx, ry = s * 0.14, s * 0.1
        for hx, hy in ((hx1, hy1), (hx2, hy2)):
            d.ellipse([hx - rx, hy - ry, hx + rx, hy + ry], fill=fg)
        s1x, s2x = hx1 + rx - sw, hx2 + rx - sw
        top1, top2 = cy - s * 0.3, cy - s * 0.38
        d.rectangle([s1x, top1, s1x + sw, hy1], fill=fg)
        d.rectangle([s2x, top2, s2x + sw, hy2], fill=fg)
        d.polygon([(s1x, top1), (s2x + sw, top2), (s2x + sw, top2 + s * 0.13), (s1x, top1 + s * 0.13)], fill=fg)


# ---------------------------------------------------------------- window outline


def outline_mask():
    """The window's shape at SS times the size: a rounded body and a raised
    title tab at the top right, joined to the body by a concave curve."""
    body_top, tab_left, f = 34, 404, 12
    m = Image.new("L", (W * SS, H * SS), 0)
    d = ImageDraw.Draw(m)

    def box(x0, y0, x1, y1):  # edges in window pixels, right and bottom exclusive
        return [x0 * SS, y0 * SS, x1 * SS - 1, y1 * SS - 1]

    # the curve: a square in the corner with a quarter circle taken out of it
    d.rectangle(box(tab_left - f, body_top - f, tab_left, body_top), fill=255)
    d.ellipse(box(tab_left - 2 * f, body_top - 2 * f, tab_left, body_top), fill=0)
    rrect(d, box(0, body_top, W, H), 20 * SS, fill=255, corners=(True, False, True, True))
    rrect(d, box(tab_left, 0, W, body_top + 20), 16 * SS, fill=255, corners=(True, False, False, False))
    # a small top-right corner: it must leave the close button whole
    d.rectangle(box(W - 6, 0, W, 6), fill=0)
    d.ellipse(box(W - 12, 0, W, 12), fill=255)
    return m


def hard_mask():
    m = outline_mask()
    return down(m).point(lambda v: 255 if v >= 128 else 0)


# ---------------------------------------------------------------- background


def background():
    mask = hard_mask()
    big = gradient((W * SS, H * SS), NAVY_TOP, NAVY_BOTTOM)
    d = ImageDraw.Draw(big)
    # a soft diagonal sheen across the upper left
    sheen = Image.new("L", big.size, 0)
    ImageDraw.Draw(sheen).polygon([(0, 34 * SS), (300 * SS, 34 * SS), (120 * SS, 150 * SS), (0, 150 * SS)], fill=18)
    big.paste((90, 120, 180), (0, 0), sheen)
    # tab: a lighter strip with a rim line under it
    tab = gradient((W * SS, 34 * SS), (36, 58, 102), (26, 44, 80))
    big.paste(tab, (0, 0))
    d.line([(416 * SS, 34 * SS), (W * SS, 34 * SS)], fill=(48, 72, 118), width=SS)
    # stage behind the picture and the tool buttons
    rrect(d, [34 * SS, 100 * SS, (W + 40) * SS, 394 * SS], 14 * SS, fill=(17, 30, 56), outline=(40, 62, 104), width=SS)
    # frame of the picture area
    x, y, w, h = IMAGE
    rrect(d, [(x - 4) * SS, (y - 4) * SS, (x + w + 2) * SS - 1, (y + h + 4) * SS - 1], 6 * SS,
          fill=(8, 14, 28), outline=(70, 100, 156), width=SS)
    # orange accent bar left of the heading
    rrect(d, [30 * SS, 52 * SS, 35 * SS, 86 * SS], 2 * SS, fill=ORANGE)
    # logo mark in the tab: a rounded square holding a Z
    lx, ly, ls = 420, 6, 22
    rrect(d, [lx * SS, ly * SS, (lx + ls) * SS, (ly + ls) * SS], 6 * SS, fill=ORANGE)
    zf = font("bold", 17 * SS)
    text_center(d, [lx * SS, ly * SS, (lx + ls) * SS, (ly + ls) * SS], "Z", zf, (255, 255, 255))
    d.text((450 * SS, 5 * SS), "Zentrevo", font=font("bold", 19 * SS), fill=TEXT)
    d.text((540 * SS, 10 * SS), "MEDIA SUITE", font=font("medium", 10 * SS), fill=TEXT_DIM)
    # heading and hints
    d.text((44 * SS, 48 * SS), "All your media tools", font=font("medium", 23 * SS), fill=TEXT)
    d.text((45 * SS, 77 * SS), "Rip, convert and create DVDs, video and audio", font=font("regular", 12 * SS),
           fill=TEXT_DIM)
    d.text((50 * SS, 121 * SS), "POINT AT A TOOL TO SEE WHAT IT DOES", font=font("medium", 10 * SS), fill=ORANGE)
    d.text((50 * SS, 348 * SS), "Click the picture or a button to start a tool.", font=font("regular", 11 * SS),
           fill=TEXT_DIM)
    d.text((24 * SS, 410 * SS), "Zentrevo Media Suite", font=font("regular", 10 * SS), fill=(92, 112, 150))
    # the rim: drawn inside the outline, so the outline's edge is rim colour
    img = down(big)
    img.paste(RIM, (0, 0), rim_of(mask))
    # cut away with the exact key colour
    out = Image.new("RGB", (W, H), KEY)
    out.paste(img, (0, 0), mask)
    return out


def rim_of(mask):
    """A one-pixel line along the inside of the outline."""
    inner = mask.filter(ImageFilter.MinFilter(3))
    px = bytes(255 if a and not b else 0 for a, b in zip(mask.tobytes(), inner.tobytes()))
    return Image.frombytes("L", mask.size, px)


def check_outline(img):
    """One non-key run per row, and nothing under a control cut away."""
    px = img.load()
    for y in range(H):
        starts = sum(1 for x in range(W) if px[x, y] != KEY and (x == 0 or px[x - 1, y] == KEY))
        if starts != 1:
            raise SystemExit("outline row %d has %d runs" % (y, starts))
    places = [IMAGE] + [(p[0], p[1]) + TOOL_SIZE for *_, p in TOOLS]
    places += [p + s for _, p, s in SMALL.values()]
    for x0, y0, w, h in places:
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                if px[x, y] == KEY:
                    raise SystemExit("key colour at (%d,%d) under a control" % (x, y))


# ---------------------------------------------------------------- faces


def face(bg_crop, content, shape):
    """content: opaque RGB at SS size; shape: L mask at SS size. Partly covered
    edge pixels are mixed with the background at the button's place; pixels
    not covered at all become the exact transparent colour."""
    c = down(content)
    a = down(shape)
    out = Image.composite(c, bg_crop, a)
    px, ap = out.load(), a.load()
    for y in range(out.height):
        for x in range(out.width):
            if ap[x, y] == 0:
                px[x, y] = OLIVE
            elif px[x, y] == OLIVE:
                px[x, y] = (129, 128, 0)
    return out


def tool_face(tool, state, bg):
    _, stem, label, sub, accent, kind, (bx, by) = tool
    w, h = TOOL_SIZE
    S = SS
    shape = Image.new("L", (w * S, h * S), 0)
    rrect(ImageDraw.Draw(shape), [0, 0, (w + 20) * S, h * S - 1], 12 * S, fill=255)
    if state == "":
        top, bottom, border = (34, 52, 90), (24, 38, 68), (52, 78, 126)
    elif state == "_on":
        top, bottom, border = mix((44, 70, 120), accent, 0.18), mix((30, 50, 92), accent, 0.12), accent
    else:
        top, bottom, border = (14, 24, 44), (22, 36, 64), accent
    img = gradient((w * S, h * S), top, bottom)
    # border: fill the whole shape with the border colour, then the body inset
    base = Image.new("RGB", img.size, border)
    inner = Image.new("L", img.size, 0)
    rrect(ImageDraw.Draw(inner), [S * 1.5, S * 1.5, (w + 20) * S, h * S - 1 - S * 1.5], 11 * S, fill=255)
    base.paste(img, (0, 0), inner)
    img = base
    d = ImageDraw.Draw(img)
    off = S if state == "_Down" else 0
    if state == "_Down":
        d.line([(12 * S, 3 * S), (w * S, 3 * S)], fill=(6, 10, 20), width=2 * S)
    if state == "_on":
        # a glossy top half
        gloss = Image.new("L", img.size, 0)
        rrect(ImageDraw.Draw(gloss), [2 * S, 2 * S, (w + 20) * S, h * S // 2], 10 * S, fill=16)
        img.paste((255, 255, 255), (0, 0), gloss)
        d = ImageDraw.Draw(img)
    # icon tile
    ix, iy, isz = 14 * S + off, 12 * S + off, 40 * S
    tile = accent if state != "" else mix(accent, (30, 46, 80), 0.25)
    rrect(d, [ix, iy, ix + isz, iy + isz], 9 * S, fill=tile)
    glyph(d, kind, ix + isz / 2, iy + isz / 2, isz * 0.8, (255, 255, 255), tile)
    # label, subtitle and a chevron
    d.text((70 * S + off, 11 * S + off), label, font=font("medium", 20 * S),
           fill=(255, 255, 255) if state else TEXT)
    d.text((71 * S + off, 37 * S + off), sub, font=font("regular", 12 * S),
           fill=mix(TEXT_DIM, (255, 255, 255), 0.35) if state == "_on" else TEXT_DIM)
    cx, cy = 326 * S + off, 32 * S + off
    chev = accent if state else (90, 116, 164)
    d.line([(cx - 4 * S, cy - 8 * S), (cx + 4 * S, cy), (cx - 4 * S, cy + 8 * S)], fill=chev, width=3 * S,
           joint="curve")
    return face(bg.crop((bx, by, bx + w, by + h)), img, shape)


def pill_face(stem, state, bg, place, size):
    (bx, by), (w, h) = place, size
    S = SS
    # the two pairs overlap by a column or two; each face leaves a clear gap
    if stem == "purchase":
        vis = (0, 94)
    elif stem == "homepage":
        vis = (3, 97)
    elif stem == "Min":
        vis = (0, 28)
    else:
        vis = (2, 30)
    shape = Image.new("L", (w * S, h * S), 0)
    small = stem in ("Min", "Close")
    r = 4 if small else 9
    rrect(ImageDraw.Draw(shape), [vis[0] * S, 0, vis[1] * S - 1, h * S - 1], r * S, fill=255)
    if stem == "purchase":
        cols = {"": ((255, 160, 60), (236, 110, 10)), "_on": ((255, 190, 100), (255, 132, 30)),
                "_Down": ((200, 90, 0), (230, 120, 20))}
        border = {"": (180, 80, 0), "_on": (255, 220, 160), "_Down": (150, 60, 0)}[state]
        fg = (255, 255, 255)
    elif stem == "homepage":
        cols = {"": ((52, 80, 132), (38, 60, 102)), "_on": ((74, 110, 176), (52, 82, 138)),
                "_Down": ((24, 40, 72), (34, 54, 94))}
        border = {"": (82, 116, 178), "_on": (150, 186, 240), "_Down": (60, 90, 140)}[state]
        fg = (255, 255, 255)
    elif stem == "Min":
        cols = {"": ((48, 72, 118), (38, 58, 98)), "_on": ((80, 116, 180), (62, 94, 152)),
                "_Down": ((24, 38, 68), (30, 48, 84))}
        border = None
        fg = (220, 230, 246)
    else:
        cols = {"": ((48, 72, 118), (38, 58, 98)), "_on": ((236, 84, 84), (206, 52, 52)),
                "_Down": ((160, 32, 32), (186, 44, 44))}
        border = None
        fg = (220, 230, 246) if state == "" else (255, 255, 255)
    top, bottom = cols[state]
    img = gradient((w * S, h * S), top, bottom)
    if border:
        base = Image.new("RGB", img.size, border)
        inner = Image.new("L", img.size, 0)
        rrect(ImageDraw.Draw(inner), [vis[0] * S + S, S, vis[1] * S - 1 - S, h * S - 1 - S], (r - 1) * S, fill=255)
        base.paste(img, (0, 0), inner)
        img = base
    d = ImageDraw.Draw(img)
    off = S if state == "_Down" else 0
    box = [vis[0] * S + off, off, vis[1] * S + off, h * S + off]
    if stem == "purchase":
        text_center(d, box, "Buy Now", font("bold", 14 * S), fg)
    elif stem == "homepage":
        text_center(d, box, "Home Page", font("medium", 13 * S), fg)
    elif stem == "Min":
        cx = (vis[0] + vis[1]) / 2 * S + off
        d.rectangle([cx - 5 * S, 9 * S + off, cx + 5 * S, 11 * S + off], fill=fg)
    else:
        cx, cy, q = (vis[0] + vis[1]) / 2 * S + off, 7.5 * S + off, 4 * S
        d.line([(cx - q, cy - q), (cx + q, cy + q)], fill=fg, width=2 * S)
        d.line([(cx - q, cy + q), (cx + q, cy - q)], fill=fg, width=2 * S)
    return face(bg.crop((bx, by, bx + w, by + h)), img, shape)


# ---------------------------------------------------------------- features pictures


def features_picture(kind, title, lines, accent):
    w, h = IMAGE[2], IMAGE[3]
    S = SS
    img = gradient((w * S, h * S), mix((16, 26, 48), accent, 0.16), (8, 14, 28))
    d = ImageDraw.Draw(img)
    # a large faint drawing of the tool's symbol behind the list
    glyph(d, kind, 250 * S, 124 * S, 96 * S, mix((12, 20, 38), accent, 0.32), mix((12, 20, 38), accent, 0.08))
    d.rectangle([0, 0, w * S, 42 * S], fill=mix((20, 32, 58), accent, 0.22))
    d.rectangle([0, 42 * S, w * S, 44 * S], fill=accent)
    rrect(d, [12 * S, 8 * S, 38 * S, 34 * S], 7 * S, fill=accent)
    glyph(d, kind, 25 * S, 21 * S, 22 * S, (255, 255, 255), accent)
    d.text((48 * S, 9 * S), title, font=font("bold", 20 * S), fill=(255, 255, 255))
    f = font("regular", 12 * S)
    for i, line in enumerate(lines):
        y = 58 + 22 * i
        d.ellipse([16 * S, (y + 4) * S, 22 * S, (y + 10) * S], fill=accent)
        d.text((30 * S, y * S), line, font=f, fill=TEXT)
    d.text((16 * S, 156 * S), "Click to start  \u203a", font=font("medium", 12 * S), fill=accent)
    return down(img)


# ---------------------------------------------------------------- fallback pictures


def plain_button(label, size):
    """Flat grey with a black label: plainly not a skin face."""
    w, h = size
    img = Image.new("RGB", size, (192, 192, 192))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, w - 1, h - 1], outline=(128, 128, 128))
    f = font("plain", 11 if h > 20 else 9)
    text_center(d, [0, 0, w, h], label, f, (0, 0, 0))
    return img


def placeholder_picture():
    w, h = IMAGE[2], IMAGE[3]
    img = Image.new("RGB", (w, h), (212, 212, 212))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, w - 1, h - 1], outline=(160, 160, 160))
    text_center(d, [0, 0, w, h - 20], "Zentrevo", font("bold", 30), (120, 120, 120))
    text_center(d, [0, 60, w, h], "Media Suite", font("regular", 14), (140, 140, 140))
    return img


# ---------------------------------------------------------------- writers


def write_bmp(path, img):
    """Uncompressed 24-bit bottom-up BMP with a 40-byte BITMAPINFOHEADER."""
    img = img.convert("RGB")
    w, h = img.size
    stride = (w * 3 + 3) & ~3
    raw = img.tobytes("raw", "BGR")
    rows = [raw[y * w * 3:(y + 1) * w * 3] + b"\0" * (stride - w * 3) for y in range(h - 1, -1, -1)]
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def png_chunks(path):
    data = open(path, "rb").read()
    pos, names = 8, []
    while pos < len(data):
        n, name = struct.unpack(">I4s", data[pos:pos + 8])
        names.append(name.decode())
        pos += 12 + n
    return data, names


def write_png(path, img):
    img.save(path, "PNG", optimize=True)
    data, names = png_chunks(path)
    ihdr = struct.unpack(">IIBBBBB", data[16:29])
    if ihdr[2:5] != (8, 2, 0) or ihdr[6] != 0 or "gAMA" in names:
        raise SystemExit("%s: unexpected PNG form %s %s" % (path, ihdr, names))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--preview", help="also write a preview of the whole window to this PNG")
    args = ap.parse_args()
    for folder in (SKIN, BUTTONS, RES, RES_RLE8):
        os.makedirs(folder, exist_ok=True)

    back = background()
    check_outline(back)
    write_png(os.path.join(SKIN, "MainBack.PNG"), back)

    faces = {}
    for tool in TOOLS:
        for state in ("", "_on", "_Down"):
            faces[tool[1] + state] = tool_face(tool, state, back)
    for stem, place, size in SMALL.values():
        for state in ("", "_on", "_Down"):
            faces[stem + state] = pill_face(stem, state, back, place, size)
    for name, img in faces.items():
        write_bmp(os.path.join(BUTTONS, name + ".bmp"), img)

    pictures = {}
    for _, _, label, _, accent, kind, _ in TOOLS:
        file, lines = FEATURES[kind]
        pictures[kind] = features_picture(kind, label, lines, accent)
        write_bmp(os.path.join(SKIN, file), pictures[kind])

    labels = {"btnPurchase": "Buy Now", "btnHomepage": "Home Page", "btnMin": "_", "btnClose": "x"}
    for button, _, label, *_ in TOOLS:
        write_bmp(os.path.join(RES, button + ".bmp"), plain_button(label, TOOL_SIZE))
    for button, (_, _, size) in SMALL.items():
        write_bmp(os.path.join(RES, button + ".bmp"), plain_button(labels[button], size))
    for button in [tool[0] for tool in TOOLS] + list(SMALL):
        bmp_rle8.convert(os.path.join(RES, button + ".bmp"), os.path.join(RES_RLE8, button + ".bmp"))
    placeholder_picture().save(os.path.join(RES, "Image.jpg"), "JPEG", quality=92, progressive=False,
                               optimize=False, subsampling=0)

    if args.preview:
        preview(args.preview, back, faces, pictures)


def preview(path, back, faces, pictures):
    """The window as the launcher shows it at start, beside each face's states."""
    sheet = Image.new("RGB", (W + 380, max(H, 3 * 4 * 68 + 10) + 10), (200, 200, 200))
    d = ImageDraw.Draw(sheet)
    for y in range(0, sheet.height, 8):
        for x in range(0, W, 8):
            if (x // 8 + y // 8) % 2:
                d.rectangle([x, y, x + 7, y + 7], fill=(150, 150, 150))
    win = back.copy()

    def put(img, pos, target):
        m = Image.frombytes("L", img.size, bytes(0 if img.getpixel((i % img.width, i // img.width)) == OLIVE
                                                 else 255 for i in range(img.width * img.height)))
        target.paste(img, pos, m)

    win.paste(pictures["rip"], IMAGE[:2])
    # the launcher starts with the first tool's highlighted face as its normal face
    put(faces["DVDRipper_on"], TOOLS[0][6], win)
    for tool in TOOLS[1:]:
        put(faces[tool[1]], tool[6], win)
    for stem, place, _ in SMALL.values():
        put(faces[stem], place, win)
    keymask = Image.frombytes("L", (W, H), bytes(0 if p == KEY else 255 for p in win.getdata()))
    sheet.paste(win, (0, 0), keymask)
    x = W + 10
    for i, tool in enumerate(TOOLS):
        for j, state in enumerate(("", "_on", "_Down")):
            sheet.paste(faces[tool[1] + state], (x, 5 + (i * 3 + j) * 68))
    sheet.save(path)


if __name__ == "__main__":
    main()
