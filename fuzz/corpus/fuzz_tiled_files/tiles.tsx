1<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" tiledversion="1.10.2" name="tiles" tilewidth="32" tileheight="32" tilecount="8" columns="4">
 <image source="tiles.png" width="128" height="64"/>
 <tile id="1" type="Slope">
  <properties>
   <property name="slope" type="bool" value="true"/>
  </properties>
  <objectgroup draworder="index" id="2">
   <object id="1" x="0" y="0">
    <polygon points="0,32 32,32 32,0"/>
   </object>
  </objectgroup>
 </tile>
 <tile id="2">
  <properties>
   <property name="breakable" type="bool" value="true"/>
   <property name="note" value="cracked"/>
  </properties>
 </tile>
 <tile id="4" class="Slope">
  <properties>
   <property name="slope" type="bool" value="true"/>
  </properties>
  <objectgroup draworder="index" id="3">
   <object id="1" x="0" y="16">
    <polygon points="0,16 32,16 32,0"/>
   </object>
  </objectgroup>
 </tile>
</tileset>
