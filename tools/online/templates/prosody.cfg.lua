-- The XMPP server of the online service on loopback, written by stack.sh.
pidfile = "@DIR@/prosody/prosody.pid"
data_path = "@DIR@/prosody/data"
log = { info = "@DIR@/prosody/prosody.log"; error = "@DIR@/prosody/error.log" }
interfaces = { "@HOST@" }
c2s_ports = { @XMPP_PORT@ }
component_interfaces = { "@HOST@" }
component_ports = { @COMPONENT_PORT@ }
modules_enabled = { "roster"; "saslauth"; "disco"; "register"; "ping"; "time"; "version"; "pep" }
modules_disabled = { "s2s"; "offline"}
-- No certificates on loopback: SCRAM needs no TLS; plain text passwords stay refused.
c2s_require_encryption = false
allow_unencrypted_plain_auth = false
authentication = "internal_hashed"
allow_registration = true
min_seconds_between_registrations = 0
registration_whitelist = { "@HOST@" }
whitelist_registration_only = false
VirtualHost "@DOMAIN@"
VirtualHost "anon.@DOMAIN@"
    authentication = "anonymous"
    allow_registration = false
Component "lobby.@DOMAIN@"
    component_secret = "@COMPONENT_SECRET@"
-- The internet game list: one node, written only by the lobby component
-- (owner here), read and followed by everyone.
Component "games.@DOMAIN@" "pubsub"
    admins = { "lobby.@DOMAIN@" }
    pubsub_max_items = 1024
    expose_publisher = false
-- The chat lobby's rooms: made on first entry, no history, no locking.
Component "rooms.@DOMAIN@" "muc"
    restrict_room_creation = false
    muc_room_locking = false
    muc_room_default_history_length = 0
    muc_tombstones = false
    muc_room_default_public = true
