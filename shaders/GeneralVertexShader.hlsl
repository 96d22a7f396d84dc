// Places the quad: each corner goes through world, then view, then projection.
// The plug-in stores every matrix row by row, and the transforms act on column
// vectors: clip = projection * (view * (world * position)).

cbuffer Transforms : register(b0)
{
    row_major float4x4 world;       // bytes 0-63
    row_major float4x4 view;        // bytes 64-127
    row_major float4x4 projection;  // bytes 128-191
    float reserved0;                // 192, always 0
    float shaderParameter;          // 196, not used by the math
    float2 reserved1;               // 200-207, always 0
};

struct VertexInput
{
    float3 position : POSITION;
    float2 texCoord : TEXCOORD0;
};

struct VertexOutput
{
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
};

VertexOutput main(VertexInput input)
{
    VertexOutput output;
    float4 position = float4(input.position, 1.0f);
    output.position = mul(projection, mul(view, mul(world, position)));
    output.texCoord = input.texCoord;
    return output;
}
