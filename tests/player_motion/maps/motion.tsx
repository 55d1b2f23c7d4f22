<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" tiledversion="1.10.2" name="motion" tilewidth="32" tileheight="32" tilecount="4" columns="4">
 <image source="motion.png" width="128" height="32"/>
 <tile id="1">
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
   <property name="slope" type="bool" value="true"/>
  </properties>
  <objectgroup draworder="index" id="2">
   <object id="1" x="0" y="0">
    <polygon points="0,32 32,32 32,20.353"/>
   </object>
  </objectgroup>
 </tile>
</tileset>
