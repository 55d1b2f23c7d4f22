#!/usr/bin/env python3
"""Writes designers' test levels as Tiled maps from ASCII layouts, with the
shared tileset content/levels/tiles.tsj (its picture tiles.png is painted from
the art by `gloomvault --write-tileset content/levels/tiles.tsj`).

The game's own levels (Level2 to Level7) are Tiled maps edited in Tiled; this
script never writes them.

Legend (one character a 32 px tile, 0.32 world units):
  #  solid ground           =  one-way platform (passable from below)
  a  slope rising right, lower half      b  its upper half
  c  slope falling right, upper half     d  its lower half
  B  breakable block        ^  spikes (a deadly trigger over the tile)
  w  background wall (decoration)
  1..9  player spawner with that id (standing on the tile below)
  R  quick respawner (a checkpoint area one tile wide, three tall)
  P  the level's exit (EXITS: a portal to the next level, or a warp), three tiles tall
  o  a jump bubble
"""
import argparse
import json
import os
import sys

TILE = 32
PPU = 100

# id: (sprite, properties, collision polygon in tile pixels (y down) or None)
TILES = {
    1: ("tile_solid", {}, None),
    2: ("tile_solid_top", {}, None),
    3: ("tile_oneway", {}, None),
    4: ("tile_slope_up_half_low", {"slope": True}, [(0, 32), (32, 32), (32, 16)]),
    5: ("tile_slope_up_half_high", {"slope": True}, [(0, 32), (32, 32), (32, 0), (0, 16)]),
    6: ("tile_slope_down_half_high", {"slope": True}, [(0, 32), (32, 32), (32, 16), (0, 0)]),
    7: ("tile_slope_down_half_low", {"slope": True}, [(0, 32), (32, 32), (0, 16)]),
    8: ("tile_breakable", {"breakable": True, "tag": "SolidTileBreakable"}, None),
    9: ("tile_spikes", {}, None),
    10: ("tile_wall", {}, None),
    # Added after the first ten, so the maps' tile ids stay as they were.
    11: ("tile_slope_up", {"slope": True}, [(0, 32), (32, 32), (32, 0)]),
    12: ("tile_slope_down", {"slope": True}, [(0, 32), (32, 32), (0, 0)]),
    13: ("tile_fire", {}, None),
    14: ("tile_moving_block", {}, None),
    15: ("background", {}, None),
}

# The levels' looks (content/art/generate_art.py paints them, in this order):
# each but the vault has its own ground, every one its wall and its panels;
# then single decorations.
LOOKS = ["vault", "crypt", "forge", "tower", "hall", "dream"]
_GROUND = [("solid", 1), ("solid_top", 2), ("slope_up", 11), ("slope_down", 12), ("slope_up_half_low", 4),
           ("slope_up_half_high", 5), ("slope_down_half_high", 6), ("slope_down_half_low", 7)]
for _look in LOOKS:
    if _look != "vault":
        for _part, _like in _GROUND:  # collides as the vault's tile of that shape
            TILES[len(TILES) + 1] = ("tile_%s_%s" % (_look, _part), TILES[_like][1], TILES[_like][2])
    TILES[len(TILES) + 1] = ("bg_" + _look, {}, None)
    TILES[len(TILES) + 1] = ("panel_" + _look, {}, None)
for _deco in ("deco_window", "deco_lantern", "deco_chain"):
    TILES[len(TILES) + 1] = (_deco, {}, None)
COLUMNS = 10

GROUND = {"#": 1, "a": 4, "b": 5, "c": 6, "d": 7, "B": 8}
ONEWAY = {"=": 3}
DECO = {"w": 10}
HAZARD = {"^": 9}

LONG = r"""
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
w                                                                                              w
w                                                                                              w
w                                                                                              w
w                                                                    ======                    w
w                                                                                              w
w                                        =====                              ======             w
w                                                                                        2  P  w
w                           ======                    ####                           #######   w
w                                                     ####       ^^^^                #######   w
w   1    o         R                  ab###          #####     #######     R         #######   w
w  ####       ##########           ab#######cd      ######     #######   ######      #######   w
w  ####  ^^^  ##########^^^^^^^^ab############cd^^^#######  BB #######   ######  ^^^ #######   w
###############################################################################################
###############################################################################################
"""

SMALL = r"""
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
w                                      w
w                                      w
w              ======                  w
w                                      w
w   1                          2   P   w
w  #####      ab####cd      ######     w
########################################
########################################
"""

# How each level is left: a portal to the next level (at its spawner 1), or
# a warp of the given type (the endings).
EXITS = {"SampleLong": ("portal", 3), "SampleSmall": ("warp", "earth")}

# Sample layouts a designer can start from (written as <name>.tmj).
LEVELS = {"SampleLong": LONG, "SampleSmall": SMALL}


def tileset():
    tiles = []
    for tid, (sprite, props, poly) in TILES.items():
        t = {"id": tid - 1, "properties": [{"name": "sprite", "type": "string", "value": sprite}]}
        for k, v in props.items():
            t["properties"].append({"name": k, "type": "bool" if isinstance(v, bool) else "string", "value": v})
        if poly:
            t["objectgroup"] = {"draworder": "index", "name": "", "type": "objectgroup", "visible": True,
                                "opacity": 1, "x": 0, "y": 0, "id": 2,
                                "objects": [{"id": 1, "name": "", "type": "", "x": 0, "y": 0, "width": 0,
                                             "height": 0, "rotation": 0, "visible": True,
                                             "polygon": [{"x": x, "y": y} for x, y in poly]}]}
        tiles.append(t)
    return {"type": "tileset", "version": "1.8", "tiledversion": "1.8.2", "name": "tiles",
            "tilewidth": TILE, "tileheight": TILE, "tilecount": len(TILES), "columns": COLUMNS,
            "margin": 0, "spacing": 0, "image": "tiles.png", "imagewidth": TILE * COLUMNS,
            "imageheight": TILE * ((len(TILES) + COLUMNS - 1) // COLUMNS), "tiles": tiles}


def layer(lid, name, rows, legend, w, h, props):
    data = []
    for r in range(h):
        row = rows[r]
        for c in range(w):
            ch = row[c] if c < len(row) else " "
            data.append(legend.get(ch, 0))
    return {"id": lid, "name": name, "type": "tilelayer", "width": w, "height": h, "x": 0, "y": 0,
            "opacity": 1, "visible": True, "data": data,
            "properties": [{"name": k, "type": "string", "value": v} for k, v in props.items()]}


def build(name, text):
    rows = [r for r in text.strip("\n").split("\n")]
    h = len(rows)
    w = max(len(r) for r in rows)
    # The map's sides are solid walls, so nobody walks out of the level.
    rows = ["#" + r.ljust(w)[1:w - 1] + "#" for r in rows]
    layers = [
        layer(1, "Background", rows, DECO, w, h, {}),
        layer(2, "Ground", rows, GROUND, w, h, {"physicsLayer": "Solid"}),
        layer(3, "OneWay", rows, ONEWAY, w, h, {"physicsLayer": "OneWay", "tag": "1wayTile"}),
        layer(4, "Hazards", rows, HAZARD, w, h, {}),
    ]
    # Solid tiles with air above draw with their grassy top.
    ground = layers[1]["data"]
    for i, v in enumerate(ground):
        if v == 1 and (i < w or ground[i - w] == 0):
            ground[i] = 2
    objects = []
    oid = 1

    def add(obj):
        nonlocal oid
        obj.update({"id": oid, "rotation": 0, "visible": True})
        objects.append(obj)
        oid += 1

    # The level's music: its intro and loop, rendered by the build from content/sounds/music/<level>.json.
    theme = {"intro": "Sounds/Level/%sintro" % name.lower(), "loop": "Sounds/Level/%sloop" % name.lower()}
    add({"name": "LevelScript", "type": "LevelScript", "x": 0, "y": 0, "width": 0, "height": 0, "point": True,
         "properties": [{"name": "applicationManagerPrefab", "type": "string", "value": "prefabs/Application"},
                        {"name": "levelTheme", "type": "class", "propertytype": "IntroLoopSoundData",
                         "value": theme}]})
    for r, row in enumerate(rows):
        for c, ch in enumerate(row):
            px, py = c * TILE, r * TILE
            if ch.isdigit():
                # The player stands on the tile below: its centre is half its height above.
                add({"name": "Spawner%s" % ch, "type": "PlayerSpawner", "x": px + TILE / 2, "y": py + TILE - 23,
                     "width": 0, "height": 0, "point": True,
                     "properties": [{"name": "PlayerSpawnerID", "type": "int", "value": int(ch)}]})
            elif ch == "^":
                add({"name": "Spikes", "type": "", "x": px + 2, "y": py + 16, "width": TILE - 4, "height": 16,
                     "properties": [{"name": "tag", "type": "string", "value": "Spike"},
                                    {"name": "collider", "type": "string", "value": "trigger"},
                                    {"name": "layer", "type": "string", "value": "Trigger"}]})
            elif ch == "P":
                kind, where = EXITS.get(name, ("warp", "earth"))
                if kind == "portal":
                    props = [{"name": "destinationLevel", "type": "int", "value": where},
                             {"name": "destinationSpawner", "type": "int", "value": 1}]
                    add({"name": "Portal", "type": "PortalScript", "x": px, "y": py - 2 * TILE, "width": TILE,
                         "height": 3 * TILE, "properties": props})
                else:
                    add({"name": "Gloomwarp", "type": "GloomwarpScript", "x": px, "y": py - 2 * TILE,
                         "width": TILE, "height": 3 * TILE,
                         "properties": [{"name": "warpType", "type": "string", "value": where}]})
            elif ch == "o":
                add({"name": "JumpBubble", "type": "JumpBehaviour", "x": px + TILE / 2, "y": py + TILE / 2,
                     "width": 0, "height": 0, "point": True, "properties": []})
            elif ch == "R":
                add({"name": "Checkpoint", "type": "", "x": px, "y": py - 2 * TILE, "width": TILE,
                     "height": 3 * TILE,
                     "properties": [{"name": "tag", "type": "string", "value": "QuickRespawner"},
                                    {"name": "collider", "type": "string", "value": "trigger"},
                                    {"name": "layer", "type": "string", "value": "Trigger"}]})
    # A safety net under the level brings back whoever still falls out.
    add({"name": "SafetyNet", "type": "", "x": -4 * TILE, "y": (h + 2) * TILE, "width": (w + 8) * TILE,
         "height": TILE,
         "properties": [{"name": "tag", "type": "string", "value": "SafetyNet"},
                        {"name": "collider", "type": "string", "value": "trigger"},
                        {"name": "layer", "type": "string", "value": "Trigger"}]})
    layers.append({"id": 5, "name": "Objects", "type": "objectgroup", "draworder": "topdown", "x": 0, "y": 0,
                   "opacity": 1, "visible": True, "objects": objects})
    return {"type": "map", "version": "1.8", "tiledversion": "1.8.2", "orientation": "orthogonal",
            "renderorder": "right-down", "infinite": False, "width": w, "height": h, "tilewidth": TILE,
            "tileheight": TILE, "nextlayerid": 6, "nextobjectid": oid, "compressionlevel": -1,
            "properties": [{"name": "pixelsPerUnit", "type": "float", "value": PPU}],
            "tilesets": [{"firstgid": 1, "source": "tiles.tsj"}], "layers": layers}


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Writes Tiled maps (.tmj) and the tileset from ASCII layouts (legend at the top of this file).")
    parser.add_argument("levels", nargs="*",
                        help="a level of this script's list (" + ", ".join(LEVELS) + ") or a layout text file, "
                             "written as <file name without extension>.tmj; none: only the tileset")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../content/levels"),
                        help="the folder to write into (default: content/levels)")
    args = parser.parse_args(argv)
    todo = []
    for item in args.levels:
        if item in LEVELS:
            todo.append((item, LEVELS[item]))
        elif os.path.isfile(item):
            with open(item) as f:
                todo.append((os.path.splitext(os.path.basename(item))[0], f.read()))
        else:
            parser.error("%s is neither a level of the list (%s) nor a layout file" % (item, ", ".join(LEVELS)))
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "tiles.tsj"), "w") as f:
        json.dump(tileset(), f, indent=1)
    for name, text in todo:
        path = os.path.join(args.out, name + ".tmj")
        with open(path, "w") as f:
            json.dump(build(name, text), f, indent=1)
        print("wrote", path)


if __name__ == "__main__":
    main()
