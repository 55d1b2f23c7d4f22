#!/usr/bin/env python3
# Writes the art definitions of this folder (*.json). The character, zombie and
# object frames share many parts, so they are composed here; edit this script
# and run it from this folder (python3 generate_art.py) rather than the JSON.
import json, collections
OD = collections.OrderedDict

palette = OD([
 ("ink", "#14121f"), ("night", "#1d1a2e"), ("wall", "#2a2640"), ("wallLight", "#3a3558"), ("wallDark", "#211d33"),
 ("stone", "#5b6a8c"), ("stoneLight", "#8294b8"), ("stoneDark", "#3c4660"), ("moss", "#5fa35a"), ("mossLight", "#8fd27a"),
 ("wood", "#9a6a3f"), ("woodLight", "#c99660"), ("woodDark", "#5e3e22"),
 ("skin", "#f3cfa8"), ("skinShade", "#d9a77f"), ("hair", "#5a3a2a"), ("coat", "#3f8fc9"), ("coatDark", "#2b6592"),
 ("scarf", "#e0483e"), ("boot", "#3a2a22"), ("eye", "#1a1420"), ("white", "#ffffff"),
 ("ballet", "#e87fb8"), ("balletDark", "#b75a8d"), ("steel", "#a9b6c8"), ("steelDark", "#6d7a8e"), ("gauntlet", "#f2c14e"),
 ("jet", "#7a8796"), ("jetDark", "#4d5866"), ("flame", "#ffb43a"), ("flameCore", "#fff2a8"), ("ember", "#e8572a"),
 ("zombie", "#7fb069"), ("zombieDark", "#4f7a3f"), ("rag", "#6b5a7a"), ("ragDark", "#4a3d56"), ("blood", "#a8323a"),
 ("gold", "#f2c14e"), ("goldDark", "#b8862b"), ("paper", "#efe6cf"), ("paperDark", "#c9bc98"),
 ("bubble", "#7fd6f2a0"), ("bubbleEdge", "#c8f2ff"), ("portal", "#8a5cf0"), ("portalLight", "#c9a8ff"),
 ("lava", "#e8572a"), ("lavaLight", "#ffb43a"), ("spike", "#c8cfdc"), ("spikeDark", "#7c8598"),
 ("disc", "#d7e3f2"), ("discShade", "#9fb0c8"), ("shadow", "#00000055"),
])

def rect(x,y,w,h,fill=None,stroke=None,width=None):
    d=OD([("rect",[x,y,w,h])])
    if fill: d["fill"]=fill
    if stroke: d["stroke"]=stroke
    if width: d["width"]=width
    return d
def rrect(x,y,w,h,r,fill=None,stroke=None,width=None):
    d=OD([("roundrect",[x,y,w,h,r])])
    if fill: d["fill"]=fill
    if stroke: d["stroke"]=stroke
    if width: d["width"]=width
    return d
def circle(x,y,r,fill=None,stroke=None,width=None):
    d=OD([("circle",[x,y,r])])
    if fill: d["fill"]=fill
    if stroke: d["stroke"]=stroke
    if width: d["width"]=width
    return d
def ellipse(x,y,rx,ry,fill=None,stroke=None,width=None):
    d=OD([("ellipse",[x,y,rx,ry])])
    if fill: d["fill"]=fill
    if stroke: d["stroke"]=stroke
    if width: d["width"]=width
    return d
def poly(pts,fill=None,stroke=None,width=None):
    d=OD([("polygon",[list(p) for p in pts])])
    if fill: d["fill"]=fill
    if stroke: d["stroke"]=stroke
    if width: d["width"]=width
    return d
def line(pts,stroke,width=1):
    flat=[v for p in pts for v in p]
    return OD([("line",flat),("stroke",stroke),("width",width)])
def part(name,dx=0,dy=0):
    d=OD([("part",name)])
    if dx or dy: d["offset"]=[dx,dy]
    return d
def sprite(size,shapes,ppu=100,pivot=None,base=None):
    d=OD()
    if base: d["base"]=base
    if size: d["size"]=size
    d["ppu"]=ppu
    if pivot: d["pivot"]=pivot
    d["shapes"]=shapes
    return d

# ---------------------------------------------------------------- tiles
tiles = OD()
def ground(p, stone, light, dark, top, topLight):
    """The ground of one look: a solid block, the same with its grown top,
    and the six slopes (full and half, rising right and left)."""
    g = OD()
    g[p+"solid"] = sprite([32,32],[
        rect(0,0,32,32,stone), rect(0,0,32,3,light), rect(0,29,32,3,dark),
        line([(0,16),(32,16)],dark,1.5), line([(12,3),(12,16)],dark,1.5), line([(24,16),(24,29)],dark,1.5),
        circle(6,9,1.2,light), circle(19,23,1.2,light)])
    g[p+"solid_top"] = sprite(None,[rect(0,0,32,5,top), rect(0,0,32,2,topLight),
        poly([(3,5),(6,5),(4.5,9)],top), poly([(17,5),(21,5),(19,10)],top), poly([(26,5),(29,5),(27.5,8)],top)], base=p+"solid")
    g[p+"slope_up"] = sprite([32,32],[
        poly([(0,32),(32,0),(32,32)],stone), line([(0,32),(32,0)],light,3),
        line([(16,32),(32,16)],dark,1.5)])
    g[p+"slope_down"] = sprite([32,32],[
        poly([(0,0),(32,32),(0,32)],stone), line([(0,0),(32,32)],light,3),
        line([(0,16),(16,32)],dark,1.5)])
    g[p+"slope_up_half_low"] = sprite([32,32],[poly([(0,32),(32,16),(32,32)],stone), line([(0,32),(32,16)],light,3)])
    g[p+"slope_up_half_high"] = sprite([32,32],[poly([(0,16),(32,0),(32,32),(0,32)],stone), line([(0,16),(32,0)],light,3)])
    g[p+"slope_down_half_high"] = sprite([32,32],[poly([(0,0),(32,16),(32,32),(0,32)],stone), line([(0,0),(32,16)],light,3)])
    g[p+"slope_down_half_low"] = sprite([32,32],[poly([(0,16),(32,32),(0,32)],stone), line([(0,16),(32,32)],light,3)])
    return g

vaultGround = ground("tile_", "$stone", "$stoneLight", "$stoneDark", "$moss", "$mossLight")
tiles["tile_solid"] = vaultGround["tile_solid"]
tiles["tile_solid_top"] = vaultGround["tile_solid_top"]
tiles["tile_oneway"] = sprite([32,32],[
    rect(0,0,32,7,"$wood"), rect(0,0,32,2,"$woodLight"), rect(0,6,32,2,"$woodDark"),
    line([(10,0),(10,7)],"$woodDark",1), line([(22,0),(22,7)],"$woodDark",1),
    poly([(3,8),(7,8),(5,14)],"$woodDark"), poly([(25,8),(29,8),(27,14)],"$woodDark")])
for k in list(vaultGround)[2:]:
    tiles[k] = vaultGround[k]
tiles["tile_breakable"] = sprite([32,32],[
    rrect(1,1,30,30,3,"$woodDark"), rrect(3,3,26,26,2,"$wood"),
    line([(6,6),(26,26)],"$woodDark",2.5), line([(26,6),(6,26)],"$woodDark",2.5),
    line([(14,3),(17,10),(13,15)],"$ink",1.2), rect(3,3,26,2,"$woodLight")])
tiles["tile_fire"] = sprite([32,32],[
    rect(0,8,32,24,"$lava"), rect(0,8,32,3,"$lavaLight"),
    poly([(2,10),(6,0),(10,10)],"$flame"), poly([(12,10),(17,2),(22,10)],"$flame"), poly([(23,10),(27,3),(31,10)],"$flame"),
    poly([(5,10),(6,5),(8,10)],"$flameCore"), poly([(15,10),(17,6),(19,10)],"$flameCore"),
    circle(8,20,2,"$flame"), circle(22,25,1.5,"$flame")])
tiles["tile_spikes"] = sprite([32,32],[
    rect(0,26,32,6,"$stoneDark"),
    poly([(0,26),(4,10),(8,26)],"$spike"), poly([(8,26),(12,10),(16,26)],"$spike"),
    poly([(16,26),(20,10),(24,26)],"$spike"), poly([(24,26),(28,10),(32,26)],"$spike"),
    line([(4,10),(4,26)],"$spikeDark",1), line([(12,10),(12,26)],"$spikeDark",1),
    line([(20,10),(20,26)],"$spikeDark",1), line([(28,10),(28,26)],"$spikeDark",1)])
tiles["tile_wall"] = sprite([32,32],[
    rect(0,0,32,32,"$wall"), rect(1,1,14,14,"$wallLight"), rect(17,17,14,14,"$wallLight"),
    rect(17,1,14,14,"$wallDark"), rect(1,17,14,14,"$wallDark")])
tiles["tile_moving_block"] = sprite([32,32],[
    rrect(0,0,32,32,4,"$steelDark"), rrect(2,2,28,28,3,"$steel"), circle(7,7,2,"$steelDark"), circle(25,7,2,"$steelDark"),
    circle(7,25,2,"$steelDark"), circle(25,25,2,"$steelDark"), rect(6,14,20,4,"$steelDark")])
tiles["background"] = sprite([64,64],[
    rect(0,0,64,64,"$night"),
    rrect(2,2,28,14,2,"$wallDark"), rrect(34,2,28,14,2,"$wallDark"),
    rrect(-14,18,28,14,2,"$wallDark"), rrect(18,18,28,14,2,"$wallDark"), rrect(50,18,28,14,2,"$wallDark"),
    rrect(2,34,28,14,2,"$wallDark"), rrect(34,34,28,14,2,"$wallDark"),
    rrect(-14,50,28,14,2,"$wallDark"), rrect(18,50,28,14,2,"$wallDark"), rrect(50,50,28,14,2,"$wallDark")], ppu=32)


# The levels' looks. Each level builds with one: its ground (the shapes above
# in its colours), the brick wall behind it ("bg_"), the darker panels and
# pillars set into that wall ("panel_") and a few single decorations. The
# vault's ground is the plain tile_ set; tools/levels/make_levels.py lists the
# same names for the tileset, in the same order.
LOOKS = OD([
 # name:   ground stone, light, dark,  grown top, its light,  wall night, brick, brick light, panel, panel light
 ("vault", ("$stone", "$stoneLight", "$stoneDark", "$moss", "$mossLight", "#1d1a2e", "#2a2640", "#343052", "#15131f", "#221f33")),
 ("crypt", ("#66786a", "#90a48f", "#3f4d43", "#4f9a45", "#86cf6a", "#121d19", "#1f2f28", "#2a3d34", "#0c1411", "#18251f")),
 ("forge", ("#8a5646", "#b77c62", "#55302a", "#6b5d5a", "#ff8a3a", "#220f10", "#3a1a18", "#4c2420", "#150909", "#2d1210")),
 ("tower", ("#8c8877", "#bab6a0", "#5a5749", "#dfe8f4", "#ffffff", "#0e1530", "#1b2447", "#253159", "#080c1e", "#141c3a")),
 ("hall",  ("#7a5f47", "#a98663", "#4b3928", "#a8323a", "#e0483e", "#22150e", "#352318", "#442e20", "#140c07", "#2a1a10")),
 ("dream", ("#9a7ab8", "#c9a9e8", "#654785", "#e87fb8", "#ffc4e4", "#28123a", "#3b1d52", "#4b2766", "#190a26", "#2e1642")),
])

def wall(night, brick, brickLight):
    """Bricks in four staggered courses; the cell repeats without a seam."""
    shapes = [rect(0,0,32,32,night)]
    for row in range(4):
        y = row*8 + 0.5
        off = -8 if row % 2 else 0
        for i in range(3):
            x = off + i*16 + 0.5
            shade = brickLight if (row + i) % 3 == 0 else brick
            shapes.append(rect(x,y,15,7,shade))
            shapes.append(rect(x,y,15,1,brickLight))
    return sprite([32,32],shapes)

def recess(dark, light):
    """A recess in the wall: large dark blocks (a panel of any size repeats it)."""
    return sprite([32,32],[rect(0,0,32,32,dark), rect(1,1,30,14,light), rect(1,17,14,14,light), rect(17,17,14,14,light),
        rect(1,1,30,1,dark), rect(1,17,30,1,dark)])

for look, (stone, light, dark, top, topLight, night, brick, brickLight, pdark, plight) in LOOKS.items():
    if look != "vault":
        tiles.update(ground("tile_%s_" % look, stone, light, dark, top, topLight))
    tiles["bg_%s" % look] = wall(night, brick, brickLight)
    tiles["panel_%s" % look] = recess(pdark, plight)

tiles["deco_window"] = sprite([32,32],[rect(0,0,32,32,"#1b2447"), rrect(6,4,20,28,10,"#0b1026"), rrect(8,6,16,26,8,"#24345f"),
    circle(19,13,4,"#fff2a8"), circle(21,12,3.5,"#24345f"), circle(12,20,0.8,"$white"), circle(18,25,0.8,"$white"), circle(11,11,0.7,"$white"),
    rect(15.5,6,1,26,"#0b1026"), rect(8,18,16,1,"#0b1026")])
tiles["deco_lantern"] = sprite([32,32],[line([(16,0),(16,10)],"$ink",1.5), rrect(10,10,12,16,4,"$ballet","$balletDark",1.5),
    circle(16,18,4,"#fff2a8"), circle(16,18,9,"#ffc4e440"), rect(12,26,8,2,"$balletDark")])
tiles["deco_chain"] = sprite([32,32],[line([(16,0),(16,32)],"$steelDark",2)] +
    [ellipse(16,4+8*i,2.5,4,None,"$steel",1.2) for i in range(4)])

# ---------------------------------------------------------------- the character (24x32, centre pivot)
parts = OD()
parts["hero_head"] = [circle(12,9,7,"$skin"), poly([(5,8),(6,2),(12,0),(18,2),(19,8),(16,5),(9,5)],"$hair"),
    circle(15,9,1.3,"$eye"), circle(10.5,9,1.3,"$eye"), ellipse(16.5,12,1.5,1,"$skinShade")]
parts["hero_head_dead"] = [circle(12,9,7,"$skinShade"), poly([(5,8),(6,2),(12,0),(18,2),(19,8),(16,5),(9,5)],"$hair"),
    line([(13.5,7.5),(16.5,10.5)],"$eye",1.2), line([(16.5,7.5),(13.5,10.5)],"$eye",1.2),
    line([(9,7.5),(12,10.5)],"$eye",1.2), line([(12,7.5),(9,10.5)],"$eye",1.2)]
parts["hero_scarf"] = [rrect(6,15,13,3,1.5,"$scarf"), poly([(6,16),(2,20),(5,21),(8,17)],"$scarf")]
def body(coat, coatDark):
    return [rrect(7,16,11,10,3,coat), rect(7,22,11,2,coatDark), rect(16,18,2,6,coatDark)]
suits = OD([("", ("$coat","$coatDark")), ("ballet_", ("$ballet","$balletDark")), ("gauntlet_", ("$ballet","$balletDark")),
            ("jetpack_", ("$ballet","$balletDark")), ("armor_", ("$steel","$steelDark"))])
legs = {
  "stand": [rect(8,26,3,5,"$boot"), rect(14,26,3,5,"$boot"), rect(7,30,5,2,"$boot"), rect(13,30,5,2,"$boot")],
  "run0":  [poly([(8,25),(11,25),(7,31),(4,31)],"$boot"), poly([(14,25),(17,25),(20,30),(17,31)],"$boot")],
  "run1":  [rect(10,26,3,5,"$boot"), rect(9,30,6,2,"$boot"), poly([(14,25),(17,25),(15,29),(12,29)],"$boot")],
  "run2":  [poly([(14,25),(17,25),(13,31),(10,31)],"$boot"), poly([(8,25),(11,25),(14,30),(11,31)],"$boot")],
  "run3":  [rect(12,26,3,5,"$boot"), rect(11,30,6,2,"$boot"), poly([(8,25),(11,25),(9,29),(6,29)],"$boot")],
  "tuck":  [rect(8,25,4,4,"$boot"), rect(13,25,4,4,"$boot")],
  "dangle":[rect(8,26,3,4,"$boot"), rect(14,27,3,5,"$boot")],
}
def arms(kind, skin="$skin"):
    if kind=="down": return [rrect(5,17,3,7,1.5,skin), rrect(17,17,3,7,1.5,skin)]
    if kind=="up": return [rrect(4,11,3,7,1.5,skin), rrect(18,11,3,7,1.5,skin)]
    if kind=="swing0": return [poly([(6,17),(9,18),(6,24),(3,23)],skin), poly([(17,17),(20,17),(22,22),(19,23)],skin)]
    if kind=="swing1": return [poly([(17,17),(20,18),(17,24),(14,23)],skin), poly([(6,17),(9,17),(11,22),(8,23)],skin)]
    if kind=="forward": return [rrect(16,17,8,3,1.5,skin)]
gaunt = lambda kind: [circle(6.5,23.5,2.2,"$gauntlet"), circle(18.5,23.5,2.2,"$gauntlet")] if kind=="down" else \
        [circle(5.5,11,2.2,"$gauntlet"), circle(19.5,11,2.2,"$gauntlet")] if kind=="up" else \
        [circle(23,18.5,2.2,"$gauntlet")] if kind=="forward" else [circle(4.5,23,2.2,"$gauntlet"), circle(20.5,22,2.2,"$gauntlet")]
jetpack = [rrect(1,15,6,11,2,"$jet"), rect(2,17,4,2,"$jetDark"), rect(2,26,4,2,"$jetDark")]
flame = lambda big: [poly([(2,28),(6,28),(4,28+(9 if big else 6))],"$flame"), poly([(3,28),(5,28),(4,28+(5 if big else 3))],"$flameCore")]
armor_extra = [rect(6,14,13,2,"$steelDark"), circle(12,4,2,"$steelDark")]
speedlines = [line([(0,12),(5,12)],"$white",1), line([(0,20),(4,20)],"$white",1), line([(1,27),(5,27)],"$white",1)]

player = OD()
def hero(suit, state, i, legs_key, arm_kind, dy=0, lean=0, extra_front=None, dead=False, with_flame=None):
    coat, coatDark = suits[suit]
    sh = []
    has_jet = suit in ("jetpack_","armor_")
    if has_jet: sh += [part("hero_jetpack",0,dy)]
    if with_flame is not None and has_jet: sh += [part("hero_flame_big" if with_flame else "hero_flame_small",0,dy)]
    sh += [part("hero_legs_"+legs_key)]
    sh += [part("hero_body_"+(suit or "plain"),lean,dy)]
    if suit=="armor_": sh += [part("hero_armor",lean,dy)]
    sh += [part("hero_scarf",lean,dy)]
    sh += [part("hero_head_dead" if dead else "hero_head",lean,dy)]
    sh += [part("hero_arms_"+arm_kind,lean,dy)]
    if suit in ("gauntlet_","jetpack_","armor_"): sh += [part("hero_gauntlets_"+arm_kind,lean,dy)]
    if extra_front: sh += extra_front
    player["player_%s%s_%d"%(suit,state,i)] = sprite([24,32],sh,ppu=64,pivot=[0.5,0.5])

for k,v in legs.items(): parts["hero_legs_"+k]=v
for s,(c,cd) in suits.items(): parts["hero_body_"+(s or "plain")] = body(c,cd)
for a in ("down","up","swing0","swing1","forward"):
    parts["hero_arms_"+a]=arms(a); parts["hero_gauntlets_"+a]=gaunt(a)
parts["hero_jetpack"]=jetpack; parts["hero_flame_big"]=flame(True); parts["hero_flame_small"]=flame(False)
parts["hero_armor"]=armor_extra

states_of = {}
for suit in suits:
    hero(suit,"idle",0,"stand","down"); hero(suit,"idle",1,"stand","down",dy=1)
    for i in range(4): hero(suit,"run",i,"run%d"%i,"swing%d"%(i%2), dy=(0 if i%2 else -1))
    hero(suit,"jump",0,"tuck","up",dy=-1)
    hero(suit,"fall",0,"dangle","up"); hero(suit,"fall",1,"dangle","up",dy=1)
    hero(suit,"dash",0,"run0","forward",lean=2,extra_front=speedlines); hero(suit,"dash",1,"run2","forward",lean=3,extra_front=speedlines)
    hero(suit,"jetpack",0,"dangle","down",with_flame=True); hero(suit,"jetpack",1,"dangle","down",dy=1,with_flame=False)
    for i in range(3): hero(suit,"death",i,"stand" if i==0 else "tuck","up" if i<2 else "down",dy=i*2,dead=i>0)

def P(name,typ,default=None):
    d=OD([("name",name),("type",typ)])
    if default is not None: d["default"]=default
    return d
def S(name,frames,fps=8,loop=True,hold=False,when=None,next=None):
    d=OD([("name",name),("frames",frames),("fps",fps)])
    if not loop: d["loop"]=False
    if hold: d["hold"]=True
    if when: d["when"]=when
    if next: d["next"]=next
    return d
def hero_controller(suit, dash, jet):
    f=lambda st,n: ["player_%s%s_%d"%(suit,st,i) for i in range(n)]
    params=[P("Grounded","bool",True),P("Walk","float"),P("yVelocity","float")]
    # Every suit has the parameters the player sets each frame (Jetpacking
    # too), so no controller is told about a parameter it lacks.
    params.append(P("Jetpacking","bool"))
    if dash: params.append(P("Dash","trigger"))
    states=[S("Idle",f("idle",2),fps=3)]
    if dash: states.append(S("Dash",f("dash",2),fps=14,loop=False,hold=True,when=[["Dash"]]))
    if jet: states.append(S("Jetpack",f("jetpack",2),fps=12,when=[["Jetpacking"]]))
    states += [S("Jump",f("jump",1),when=[["!Grounded"],["yVelocity",">=",0.5]]),
               S("Fall",f("fall",2),fps=6,when=[["!Grounded"],["yVelocity","<",0.5]]),
               S("Run",f("run",4),fps=12,when=[["Grounded"],["Walk",">=",0.1]]),
               S("IdleGrounded",f("idle",2),fps=3,when=[["Grounded"],["Walk","<",0.1]]),
               S("Death",f("death",3),fps=8,loop=False)]
    return OD([("parameters",params),("states",states)])
controllers = OD()
controllers["NakedAnimator"]=hero_controller("",False,False)
controllers["BalletSuitAnimator"]=hero_controller("ballet_",True,False)
controllers["InvisibleGauntletAnimator"]=hero_controller("gauntlet_",True,False)
controllers["JetPackAnimator"]=hero_controller("jetpack_",True,True)
controllers["ArmoredSuitAnimator"]=hero_controller("armor_",True,True)

# ---------------------------------------------------------------- zombies (faces left), 24x32
zparts = OD()
zparts["zombie_body"] = [rrect(7,15,11,11,3,"$rag"), rect(7,22,11,3,"$ragDark"), circle(12,9,7,"$zombie"),
    poly([(6,6),(9,2),(12,4),(15,1),(18,5),(17,7),(7,8)],"$zombieDark"),
    circle(8.5,9,1.6,"$white"), circle(8.5,9,0.8,"$blood"), circle(13,9,1.2,"$white"), circle(13,9,0.6,"$blood"),
    line([(7,13),(11,13.5)],"$zombieDark",1.2), rrect(1,17,9,3,1.5,"$zombie"), rrect(2,21,8,3,1.5,"$zombieDark")]
zombies = OD()
zleg = [ [rect(8,26,3,6,"$ragDark"),rect(14,26,3,6,"$ragDark")],
         [poly([(8,25),(11,25),(7,32),(4,32)],"$ragDark"), rect(14,26,3,6,"$ragDark")],
         [rect(9,26,3,6,"$ragDark"),rect(13,26,3,6,"$ragDark")],
         [rect(8,26,3,6,"$ragDark"), poly([(14,25),(17,25),(13,32),(10,32)],"$ragDark")] ]
for i in range(4):
    zombies["zombie_walk_%d"%i] = sprite([24,32], zleg[i]+[part("zombie_body",0,(1 if i%2 else 0))], ppu=64, pivot=[0.5,0.5])
zombies["zombie_idle_0"] = sprite([24,32], zleg[0]+[part("zombie_body")], ppu=64, pivot=[0.5,0.5])
zombies["zombie_idle_1"] = sprite([24,32], zleg[0]+[part("zombie_body",0,1)], ppu=64, pivot=[0.5,0.5])
zombies["zombie_fall_0"] = sprite([24,32], zleg[2]+[part("zombie_body",0,-1)], ppu=64, pivot=[0.5,0.5])
zombies["zombie_dead_0"] = sprite([24,32], [ellipse(12,28,11,4,"$blood"), rrect(2,22,20,7,3,"$rag"), circle(20,24,5,"$zombie")], ppu=64, pivot=[0.5,0.5])
zombieController = OD([("parameters",[P("Grounded","bool",True),P("Walk","float"),P("yVelocity","float")]),
  ("states",[S("WalkBlend",["zombie_walk_%d"%i for i in range(4)],fps=6,when=[["Grounded"],["Walk",">=",0.1]]),
             S("Idle",["zombie_idle_0","zombie_idle_1"],fps=2,when=[["Grounded"],["Walk","<",0.1]]),
             S("Fall",["zombie_fall_0"],when=[["!Grounded"]]),
             S("Dead",["zombie_dead_0"],loop=False)])])

# ---------------------------------------------------------------- objects
objs = OD()
objs["door"] = sprite([32,64],[rect(0,0,32,64,"$stoneDark"), rect(3,3,26,61,"$woodDark"),
    rect(5,5,10,57,"$wood"), rect(17,5,10,57,"$wood"), rect(3,18,26,3,"$steelDark"), rect(3,44,26,3,"$steelDark"),
    circle(24,33,2,"$gold")])
objs["door_open"] = sprite([32,64],[rect(0,0,32,64,"$stoneDark"), rect(3,3,26,61,"$ink"), rect(3,3,5,61,"$wood")])
objs["door_locked"] = sprite(None,[rrect(10,26,12,12,2,"$gold"), circle(16,31,2,"$ink"), rect(15,31,2,5,"$ink")], base="door")
objs["switch"] = sprite([32,32],[rect(4,24,24,8,"$stoneDark"), rect(14,8,4,18,"$steelDark"), circle(16,8,5,"$scarf"), circle(14.5,6.5,1.5,"$white")])
objs["switch_on"] = sprite([32,32],[rect(4,24,24,8,"$stoneDark"), poly([(14,26),(18,26),(27,12),(24,10)],"$steelDark"), circle(25,10,5,"$moss"), circle(23.5,8.5,1.5,"$white")])
objs["switch_timed"] = sprite(None,[circle(16,16,4,"$gold")], base="switch")
objs["bubble"] = sprite([32,32],[circle(16,16,14,"$bubble","$bubbleEdge",2), ellipse(11,10,4,3,"$white"), circle(21,22,1.5,"$white")])
objs["bubble_pop_0"] = sprite([32,32],[circle(16,16,15,None,"$bubbleEdge",1.5)])
objs["bubble_pop_1"] = sprite([32,32],[line([(4,16),(0,16)],"$bubbleEdge",2), line([(28,16),(32,16)],"$bubbleEdge",2),
    line([(16,4),(16,0)],"$bubbleEdge",2), line([(16,28),(16,32)],"$bubbleEdge",2), line([(7,7),(4,4)],"$bubbleEdge",2), line([(25,25),(28,28)],"$bubbleEdge",2)])
objs["torch"] = sprite([16,32],[rect(6,14,4,18,"$woodDark"), rrect(3,10,10,6,2,"$steelDark"), ellipse(8,9,4,2,"$ink")], pivot=[0.5,0.5])
for i,(h,w) in enumerate([(10,5),(12,4),(9,5)]):
    objs["torch_lit_%d"%i] = sprite([16,32],[circle(8,7,7,"#ffb43a30"), poly([(8-w,11),(8,11-h),(8+w,11)],"$flame"),
        poly([(8-w/2,11),(8,11-h/2),(8+w/2,11)],"$flameCore"), part("torch_base")], pivot=[0.5,0.5])
oparts = OD([("torch_base", [rect(6,14,4,18,"$woodDark"), rrect(3,10,10,6,2,"$steelDark")])])
objs["dvd"] = sprite([24,24],[circle(12,12,11,"$disc","$discShade",1.5), circle(12,12,7,None,"#ffffff80",2),
    poly([(5,6),(9,3),(12,12)],"#c9a8ff90"), poly([(19,18),(15,21),(12,12)],"#8fd27a90"), circle(12,12,3,"$night"), circle(12,12,4.5,None,"$discShade",1)])
objs["dvd_spin_1"] = sprite([24,24],[ellipse(12,12,7,11,"$disc","$discShade",1.5), ellipse(12,12,2,3,"$night")])
objs["dvd_spin_2"] = sprite([24,24],[rrect(10,1,4,22,2,"$discShade")])
objs["dvd_collected"] = sprite([24,24],[circle(12,12,11,"#d7e3f240","#9fb0c860",1.5), circle(12,12,3,"#1d1a2e60")])
objs["note"] = sprite([24,24],[poly([(3,4),(19,2),(21,20),(5,22)],"$paper","$paperDark",1),
    line([(6,8),(17,7)],"$paperDark",1), line([(6,12),(18,11)],"$paperDark",1), line([(7,16),(15,15.5)],"$paperDark",1),
    circle(17,18,3,"$scarf")])
objs["note_read"] = sprite([24,24],[poly([(3,4),(19,2),(21,20),(5,22)],"#efe6cf90","$paperDark",1),
    line([(6,8),(17,7)],"$paperDark",1), line([(6,12),(18,11)],"$paperDark",1)])
objs["note_golden"] = sprite([24,24],[poly([(3,4),(19,2),(21,20),(5,22)],"$gold","$goldDark",1.5),
    line([(6,8),(17,7)],"$goldDark",1), line([(6,12),(18,11)],"$goldDark",1), circle(17,18,3,"$white")])
for i in range(4):
    import math
    a=i*math.pi/2
    sw=[]
    for k in range(3):
        r=13-k*4
        ang=a+k*0.9
        sw.append(ellipse(16,16,r,r*0.8,None,"$portalLight" if k%2==0 else "$portal",2.5))
        sw.append(circle(16+math.cos(ang)*r,16+math.sin(ang)*r*0.8,2,"$white"))
    objs["portal_%d"%i] = sprite([32,32],[circle(16,16,15,"#8a5cf060")]+sw+[circle(16,16,3,"$white")])
objs["teleporter"] = sprite([32,32],[ellipse(16,28,14,4,"$portal"), rect(4,4,24,24,"#c9a8ff30"), ellipse(16,28,10,2.5,"$portalLight")])
objs["warp"] = sprite(None,[], base="portal_0")
objs["fireball_0"] = sprite([24,24],[circle(12,12,10,"#e8572a80"), circle(12,12,7,"$flame"), circle(11,11,4,"$flameCore")])
objs["fireball_1"] = sprite([24,24],[circle(12,12,11,"#e8572a60"), circle(12,12,8,"$ember"), circle(13,11,4.5,"$flame"), circle(12,10,2,"$flameCore")])
def pickup(color, inner):
    return sprite([32,32],[circle(16,16,15,"#f2c14e30"), rrect(4,4,24,24,6,"$night",color,2)]+inner)
objs["pickup_ballet"] = pickup("$ballet",[poly([(10,24),(16,8),(22,24)],"$ballet"), ellipse(16,24,8,2,"$balletDark")])
objs["pickup_gauntlet"] = pickup("$gauntlet",[circle(16,17,7,"$gauntlet"), rect(10,9,12,4,"$goldDark")])
objs["pickup_jetpack"] = pickup("$jet",[rrect(11,8,10,14,3,"$jet"), poly([(12,22),(20,22),(16,28)],"$flame")])
objs["pickup_armor"] = pickup("$steel",[poly([(9,9),(23,9),(22,19),(16,25),(10,19)],"$steel","$steelDark",1.5)])
objs["pickup_endless"] = pickup("$portalLight",[circle(12,16,5,None,"$portalLight",2.5), circle(20,16,5,None,"$portalLight",2.5)])
objs["autosave"] = sprite([32,32],[ellipse(16,29,10,3,"$shadow"), poly([(16,2),(24,14),(16,28),(8,14)],"$portalLight","$portal",1.5), poly([(16,2),(20,14),(16,28)],"#ffffff50")])
objs["autosave_used"] = sprite([32,32],[ellipse(16,29,10,3,"$shadow"), poly([(16,2),(24,14),(16,28),(8,14)],"$moss","$zombieDark",1.5)])
objs["checkpoint"] = sprite([16,32],[rect(6,4,3,28,"$steelDark"), poly([(9,4),(16,8),(9,12)],"$scarf")], pivot=[0.5,0.5])
objs["checkpoint_on"] = sprite([16,32],[rect(6,4,3,28,"$steelDark"), poly([(9,4),(16,8),(9,12)],"$moss")], pivot=[0.5,0.5])
objs["spawner"] = sprite([16,16],[circle(8,8,6,None,"#8fd27a80",1.5)])
objs["tractor_ray"] = sprite([32,32],[rect(4,0,24,32,"#c8f2ff30"), line([(8,0),(8,32)],"#c8f2ff60",1), line([(24,0),(24,32)],"#c8f2ff60",1)])
objs["sine_platform"] = sprite([64,16],[rrect(0,0,64,16,4,"$wood","$woodDark",1.5), rect(2,2,60,3,"$woodLight")])
# Decorations animated by the simple sprite animator (frame lists in the
# decoration prefabs): a wobbling bubble, a dripping stalactite, a candle.
for i,(dx,dy) in enumerate([(0,0),(1.5,-1.5),(0,0),(-1.5,1.5)]):
    objs["bubble_wobble_%d"%i] = sprite([32,32],[ellipse(16,16,14+dx,14+dy,"$bubble","$bubbleEdge",2),
        ellipse(11-dx/2,10,4,3,"$white"), circle(21,22+dy/2,1.5,"$white")])
for i,y in enumerate([9,15,22,29]):
    objs["deco_drip_%d"%i] = sprite([16,32],[poly([(3,0),(13,0),(8,8)],"$stoneDark"),
        ellipse(8,y,1.5 if i<3 else 3,2.5 if i<3 else 1,"$bubbleEdge")], pivot=[0.5,0.5])
for i,(h,w) in enumerate([(7,3),(9,2.5),(6,3.5)]):
    objs["deco_candle_%d"%i] = sprite([16,32],[rect(5,14,6,18,"$paper","$paperDark",1), circle(8,9,5,"#ffb43a30"),
        poly([(8-w,14),(8,14-h),(8+w,14)],"$flame"), poly([(8-w/2,14),(8,14-h/2),(8+w/2,14)],"$flameCore")], pivot=[0.5,0.5])
objs["logo"] = sprite([128,32],[rrect(0,0,128,32,8,"$night","$portalLight",2), rect(14,10,100,4,"$portalLight"), rect(24,18,80,4,"$portal")])

# ---------------------------------------------------------------- particles and UI
fx = OD()
fx["particle_dot"] = sprite([8,8],[circle(4,4,3.5,"$white")])
fx["particle_spark"] = sprite([8,8],[poly([(4,0),(5,3),(8,4),(5,5),(4,8),(3,5),(0,4),(3,3)],"$white")])
fx["particle_smoke"] = sprite([16,16],[circle(8,8,7,"#ffffff70")])
fx["particle_debris"] = sprite([8,8],[poly([(1,2),(6,0),(8,6),(2,8)],"$wood")])
fx["particle_blood"] = sprite([8,8],[circle(4,4,3,"$blood")])
fx["ui_white"] = sprite([4,4],[rect(0,0,4,4,"$white")])
fx["ui_panel"] = sprite([64,64],[rrect(0,0,64,64,8,"#14121fe0","$wallLight",2)])
fx["ui_button"] = sprite([96,24],[rrect(0,0,96,24,6,"$wall","$stoneLight",1.5)])
fx["ui_button_selected"] = sprite([96,24],[rrect(0,0,96,24,6,"$wallLight","$gold",2)])
fx["ui_bar_back"] = sprite([64,8],[rrect(0,0,64,8,4,"$ink","$stoneDark",1)])
fx["ui_bar_fill"] = sprite([64,8],[rrect(0,0,64,8,4,"$flame")])
fx["ui_checker"] = sprite([16,16],[rect(0,0,16,16,"$ink"), rect(0,0,8,8,"$night"), rect(8,8,8,8,"$night")])
fx["ui_toggle_on"] = sprite([32,16],[rrect(0,0,32,16,8,"$moss"), circle(24,8,6,"$white")])
fx["ui_toggle_off"] = sprite([32,16],[rrect(0,0,32,16,8,"$stoneDark"), circle(8,8,6,"$white")])
fx["ui_arrow_left"] = sprite([32,32],[circle(16,16,15,"#ffffff30","$white",1.5), poly([(20,8),(10,16),(20,24)],"$white")])
fx["ui_arrow_right"] = sprite([32,32],[circle(16,16,15,"#ffffff30","$white",1.5), poly([(12,8),(22,16),(12,24)],"$white")])
fx["ui_pause"] = sprite([32,32],[circle(16,16,15,"#ffffff30","$white",1.5), rect(10,9,4,14,"$white"), rect(18,9,4,14,"$white")])
# The main menu's title plaque (the name is written over it) and the splash cards.
fx["ui_logo"] = sprite([160,40],[rrect(0,0,160,40,10,"$night","$gold",2), rrect(5,5,150,30,7,None,"$portal",1),
    circle(14,20,4,"$portalLight"), circle(146,20,4,"$portalLight")])
fx["ui_splash_studio"] = sprite([160,90],[rrect(0,0,160,90,10,"$ink","$wallLight",2),
    circle(80,30,18,"$disc","$discShade",2), circle(80,30,5,"$night"), circle(80,30,10,None,"#9fb0c880",1)])

objcontrollers = OD()
objcontrollers["TorchAnimator"] = OD([("parameters",[P("LightUp","trigger")]),("states",[
    S("Unlit",["torch"],fps=1), S("LightUp",["torch_lit_0","torch_lit_1"],fps=10,loop=False,hold=True,when=[["LightUp"]],next="Lit"),
    S("Lit",["torch_lit_0","torch_lit_1","torch_lit_2","torch_lit_1"],fps=8)])])
objcontrollers["CollectibleAnimator"] = OD([("parameters",[P("Picked","trigger")]),("states",[
    S("Spin",["dvd","dvd_spin_1","dvd_spin_2","dvd_spin_1"],fps=6), S("Picked",["dvd_spin_2","dvd_collected"],fps=8,loop=False,hold=True,when=[["Picked"]],next="Taken"),
    S("Taken",["dvd_collected"],fps=1)])])
objcontrollers["BubbleAnimator"] = OD([("parameters",[]),("states",[
    S("Idle",["bubble"],fps=1), S("Jump",["bubble_pop_0","bubble_pop_1"],fps=12,loop=False,next="Gone"), S("Gone",["bubble_pop_1"],fps=1)])])
objcontrollers["PortalAnimator"] = OD([("parameters",[]),("states",[S("Spin",["portal_%d"%i for i in range(4)],fps=8)])])
objcontrollers["FireballAnimator"] = OD([("parameters",[]),("states",[S("Burn",["fireball_0","fireball_1"],fps=10)])])

# ---------------------------------------------------------------- in-game screens (panels, logos, comic slides)
scr = OD()
scr["ui_panel_wide"] = sprite([400,80],[rrect(0,0,400,80,14,"#14121fe6","$wallLight",3)])
scr["ui_pause_panel"] = sprite([280,250],[rrect(0,0,280,250,16,"#14121ff0","$wallLight",3), rect(24,52,232,2,"#3a3558")])
scr["ui_hint_panel"] = sprite([380,150],[rrect(0,0,380,150,18,"#14121ff0","$gold",3), rrect(10,10,360,130,12,None,"#f2c14e40",2)])
# The filler outside the game view: small squares, one sprite for bars above
# and below, one for bars at the sides.
scr["ui_checker_flat"] = sprite([512,48],[rect(0,0,512,48,"$ink")] + [rect(x,y,8,8,"$night") for y in range(0,48,8) for x in range(0,512,8) if (x//8+y//8)%2==0])
scr["ui_checker_side"] = sprite([48,512],[rect(0,0,48,512,"$ink")] + [rect(x,y,8,8,"$night") for y in range(0,512,8) for x in range(0,48,8) if (x//8+y//8)%2==0])
scr["ui_note_panel"] = sprite([240,60],[rrect(0,0,240,60,6,"$paper","$paperDark",2), line([(12,50),(228,50)],"#c9bc9880",1)])
scr["ui_close"] = sprite([32,32],[circle(16,16,15,"#ffffff30","$white",1.5), line([(10,10),(22,22)],"$white",3), line([(22,10),(10,22)],"$white",3)])
scr["ui_logo_gloom"] = sprite([320,140],[
    poly([(70,96),(70,44),(160,6),(250,44),(250,96)],"$wallDark","$stoneLight",2),
    poly([(92,96),(92,52),(160,22),(228,52),(228,96)],"$wall"),
    circle(160,60,26,"$goldDark","$gold",3), circle(160,60,15,"$gold"), circle(160,60,5,"$goldDark"),
    line([(160,38),(160,82)],"$goldDark",2), line([(138,60),(182,60)],"$goldDark",2),
    circle(30,20,2,"$white"), circle(290,30,2,"$white"), circle(262,12,1.5,"$white"), circle(50,50,1.5,"$white"),
    rrect(30,102,260,36,10,"#14121fe0","$gold",2)])
scr["ui_logo_mabels"] = sprite([320,140],[
    ellipse(110,62,60,28,"#f6c8e0"), ellipse(170,52,70,36,"#fbe0ee"), ellipse(225,64,55,26,"#f6c8e0"),
    circle(250,24,15,"#fff2a8"), circle(257,20,12,"#fbe0ee"),
    circle(40,20,2.5,"$white"), circle(80,10,1.5,"$white"), circle(295,60,2,"$white"), circle(20,80,1.5,"$white"),
    poly([(150,28),(154,38),(165,39),(156,45),(159,56),(150,50),(141,56),(144,45),(135,39),(146,38)],"$gold"),
    rrect(30,102,260,36,10,"#5a2a4ae0","#f6c8e0",2)])

def figure(x, y, coat="$coat", s=1.0):
    """A small person standing with feet at (x, y)."""
    return [rect(x-4*s,y-10*s,3*s,10*s,"$boot"), rect(x+1*s,y-10*s,3*s,10*s,"$boot"),
            rrect(x-6*s,y-26*s,12*s,17*s,3*s,coat), circle(x,y-31*s,6*s,"$skin"),
            poly([(x-6*s,y-32*s),(x-5*s,y-37*s),(x,y-39*s),(x+5*s,y-37*s),(x+6*s,y-32*s)],"$hair")]
def disc(x, y, r=7):
    return [circle(x,y,r,"$disc","$discShade",1), circle(x,y,r*0.3,"$discShade")]
def torch(x, y, flame, core):
    return [rect(x-2,y,4,12,"$woodDark"), poly([(x-5,y),(x,y-14),(x+5,y)],flame), poly([(x-2,y),(x,y-7),(x+2,y)],core)]
def vault(extra, tint="$wallDark"):
    sh = [rect(0,0,320,180,"$ink")]
    for i,x in enumerate(range(-20,340,80)):
        sh += [poly([(x,180),(x,70),(x+40,40),(x+80,70),(x+80,180)],tint), poly([(x+8,180),(x+8,76),(x+40,52),(x+72,76),(x+72,180)],"$night")]
    sh += [rect(0,150,320,30,"$wall"), rect(0,150,320,3,"$stoneDark")]
    return sh + extra
def panel(shapes):
    return sprite([320,180], shapes + [rect(0,0,320,180,None,"$ink",6), rect(3,3,314,174,None,"$paper",2)])
def night(extra):
    stars = [circle(x,y,1.2,"$white") for x,y in [(20,14),(64,30),(110,12),(170,24),(230,10),(280,28),(300,8),(140,40)]]
    return [rect(0,0,320,180,"#0f1830")] + stars + extra
def shop(x):
    return [rect(x,60,120,90,"$woodDark"), rect(x+6,70,108,34,"#3f8fc9a0"), rect(x+10,48,100,16,"$scarf"),
            rect(x+20,53,80,6,"$paper"), rect(x+46,110,28,40,"$ink")]
carpark = [rect(0,150,320,30,"#2a2a33"), line([(40,165),(80,165)],"$paper",2), line([(140,165),(180,165)],"$paper",2), line([(240,165),(280,165)],"$paper",2)]
ray = lambda x, w: [poly([(x-w*0.3,0),(x+w*0.3,0),(x+w,150),(x-w,150)],"#5fe05a50"), poly([(x-w*0.15,0),(x+w*0.15,0),(x+w*0.5,150),(x-w*0.5,150)],"#b8ff9a40")]
room = lambda light: [rect(0,0,320,180,light), rect(0,130,320,50,"$woodDark"), rect(0,128,320,4,"$wood"),
    rrect(30,96,130,44,8,"$ragDark"), rrect(22,86,24,54,6,"$rag"), rrect(144,86,24,54,6,"$rag"),
    rect(220,70,80,56,"$ink"), rect(226,76,68,44,"#7fd6f2c0"), rect(250,126,20,14,"$ink")]
sleeper = lambda x, y, coat: [ellipse(x,y,22,8,coat), circle(x-24,y-4,7,"$skin"), poly([(x-31,y-6),(x-29,y-11),(x-22,y-12),(x-17,y-8)],"$hair")]

scr["comic_intro_1"] = panel(night(shop(30) + carpark + ray(230,60) + figure(110,158)))
scr["comic_intro_2"] = panel(night(carpark + ray(160,70) + figure(160,100) + [rect(148,96,24,14,"$wood"), rect(150,92,20,4,"$woodLight")] + disc(140,70,5) + disc(182,60,5)))
scr["comic_intro_3"] = panel(vault(torch(60,110,"#6fa8dc","#c8e2ff") + torch(260,110,"#6fa8dc","#c8e2ff") + figure(160,150) +
    [ellipse(230,140,10,14,"$zombieDark"), circle(230,122,7,"$zombieDark"), ellipse(285,140,10,14,"$zombieDark"), circle(285,122,7,"$zombieDark")]))
scr["comic_intro_4"] = panel(vault(disc(50,160) + disc(120,165) + disc(200,158) + disc(270,166) + figure(160,150) +
    [circle(160,30,14,None,"$portalLight",3), circle(160,30,7,"#3f8fc9")]))
scr["comic_ending_1"] = panel(vault([circle(160,90,52,"$portal"), circle(160,90,44,"#8fd0ff"), ellipse(140,80,20,8,"$white"), ellipse(178,100,16,6,"$white"),
    circle(160,90,52,None,"$portalLight",4)] + figure(70,150)))
scr["comic_ending_2"] = panel([rect(0,0,320,180,"#8fd0ff"), poly([(0,0),(150,0),(120,180),(0,180)],"$wallDark"), poly([(320,0),(170,0),(200,180),(320,180)],"$wallDark")] + figure(160,120) + [ellipse(150,60,18,6,"$white")])
scr["comic_ending_3"] = panel(night(shop(150) + carpark + figure(90,158) + [circle(40,40,12,"#fff2a8")]))
scr["comic_ending_4"] = panel([rect(0,0,320,180,"#1d1a2e"), rrect(80,70,160,110,20,"$coatDark"), rrect(100,50,120,60,12,"$skin")] + disc(160,60,26) + [circle(160,60,28,None,"$ballet",3), circle(100,40,3,"$ballet"), circle(230,30,2,"$ballet")])
scr["comic_ending_5"] = panel(room("#2a2640") + sleeper(90,100,"$ballet"))
scr["comic_ending_6"] = panel(vault(torch(40,110,"$flame","$flameCore") + torch(120,110,"$flame","$flameCore") + torch(200,110,"$flame","$flameCore") + torch(280,110,"#6fa8dc","#c8e2ff") + figure(160,150,"$ballet",0.8)))
scr["comic_dream_intro_1"] = panel(vault(figure(160,150,"$ballet",0.8) + [circle(x,y,2,"$ballet") for x,y in [(40,30),(90,20),(220,26),(280,40),(150,14)]], "#4a2a4a"))
scr["comic_dream_intro_2"] = panel(vault([circle(240,100,40,None,"$ballet",4), circle(240,100,26,None,"$portalLight",3), rect(228,80,24,70,"$ink")] + figure(90,150,"$ballet",0.8), "#4a2a4a"))
scr["comic_dream_ending_1"] = panel([rect(0,0,320,180,"#f6c8e0")] + [poly([(160,90),(160+150*c,90+150*d),(160+150*e,90+150*f)],"$white") for c,d,e,f in [(1,0.2,1,-0.2),(-1,0.2,-1,-0.2),(0.2,1,-0.2,1),(0.2,-1,-0.2,-1),(0.8,0.8,0.6,0.9),(-0.8,-0.8,-0.6,-0.9)]] + [circle(160,90,30,"$white")])
scr["comic_dream_ending_2"] = panel(room("#5a6a8c") + sleeper(96,100,"$ballet") + [rrect(200,96,50,44,8,"$ragDark")] + sleeper(228,96,"$coat"))

def dump(name, d):
    with open(name,"w") as f:
        json.dump(d,f,indent=1)
        f.write("\n")
dump("00-palette.json", OD([("comment","Colours and sorting layers shared by every art file. Colours: #rgb, #rrggbb, #rrggbbaa; use them as \"$name\"."),
    ("palette",palette),("sortingLayers",["Background","Default","Objects","Player","Foreground","UI"])]))
dump("10-tiles.json", OD([("comment","Tile layers: 32 px at 100 px per unit, one Tiled cell (0.32 units). Slopes rise towards the named side."),("sprites",tiles)]))
dump("20-player.json", OD([("comment","The character, 24x32 px at 64 px per unit (1.5 tiles tall), facing right; one set of frames per suit, one controller per power-up level."),
    ("parts",parts),("sprites",player),("controllers",controllers)]))
dump("30-zombies.json", OD([("comment","Zombies face left (flipX shows them facing right)."),("parts",zparts),("sprites",zombies),
    ("controllers",OD([("ZombieAnimator",zombieController)]))]))
dump("40-objects.json", OD([("comment","Doors, switches, bubbles, torches, DVDs, notes, portals, pickups."),("parts",oparts),("sprites",objs),("controllers",objcontrollers)]))
dump("50-effects-ui.json", OD([("comment","Particles and interface pieces."),("sprites",fx)]))
dump("55-screens.json", OD([("comment","The in-game screens: panels, hint frames, the title logos and the comic slides (320x180)."),("sprites",scr)]))
